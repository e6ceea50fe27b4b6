/*
 * Sets up the animation code with the bundled human animation group and script, and reads back
 * indexes, durations and client conditions. loadHumanModel has to run first, as the other model
 * functions take the record it returns. Each load reuses the same storage, so an earlier model
 * pointer then refers to the newly loaded data.
 */
#include "weapon_anim_events_model.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bg_animation.h"
#include "script_source.h"
#include "syscall_recorder.h"

namespace animFixture
{
namespace
{
// Allocated on the first load and kept until the process ends, since globalScriptData points to
// it.
animScriptData_t* scriptData;
std::string scriptText;
} // namespace

animModelInfo_t* loadHumanModel()
{
    recorder::install();
    scriptSource::installWithDataDir({}, KVR_DATA_DIR);
    BG_InitWeaponStrings();
    BG_ClearAnimationPool();
    if (!scriptData)
    {
        scriptData = new animScriptData_t;
    }
    // Cleared on every load, so nothing from an earlier parse remains.
    memset(scriptData, 0, sizeof(*scriptData));
    globalScriptData = scriptData;
    animModelInfo_t* model = &scriptData->modelInfo[0];
    if (!BG_R_RegisterAnimationGroup("animations/human/base_body.aninc", model))
    {
        return nullptr;
    }
    std::ifstream in(std::string(KVR_DATA_DIR) + "/animations/scripts/human_base.script");
    // The parser is given a writable buffer, so the text is read into a string that outlives the
    // call.
    scriptText.assign(std::istreambuf_iterator<char>(in), {});
    BG_AnimParseAnimScript(model, scriptData, "human_base.script", &scriptText[0]);
    return model;
}

int animationIndex(animModelInfo_t* model, const char* name)
{
    return BG_AnimationIndexForString(name, model);
}

// The name must exist in the model, as its index is used without a check.
int animationDuration(animModelInfo_t* model, const char* name)
{
    return model->animations[animationIndex(model, name)]->duration;
}

int weaponCondition(int client)
{
    return BG_GetConditionValue(client, ANIM_COND_WEAPON, ktrue);
}

int mountedCondition(int client)
{
    return BG_GetConditionValue(client, ANIM_COND_MOUNTED, ktrue);
}

int underhandCondition(int client)
{
    return BG_GetConditionValue(client, ANIM_COND_UNDERHAND, ktrue);
}

int firingCondition(int client)
{
    return BG_GetConditionValue(client, ANIM_COND_FIRING, ktrue);
}
} // namespace animFixture
