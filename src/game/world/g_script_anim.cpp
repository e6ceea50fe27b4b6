// Script actions that animate the entity running the script and change its
// model, its brush model or the shaders of the map.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "g_mover.h"
#include "g_script.h"
#include "g_script_entities.h"

// Turns script words into the entity state that shows an animation, a model or remapped shaders.
// Most actions write their result once and are finished; playanim can span many calls and works
// out its frame anew each time from the moment its action began. An endless playanim leaves a flag
// and its parameter pointer in the script status, so that the loop can outlast the action. The
// table at the end hands these functions to G_Script_BindActions.
static const char* Anim_Word(const char** p)
{
    return COM_ParseExt(p, kfalse);
}

// a whole number of the script; beyond the int range it ends at the nearest int
static int Anim_Int(const char* token)
{
    // A word such as 3000000000 still fits the 64-bit parse and is then held at 2147483647.
    return VKR_HoldFloatToInt((double)strtoll(token, nullptr, 10));
}

static kboolean G_ScriptAction_StartAnimation(gentity_t* ent, char* params)
{
    const char* p = params;
    const char* token = Anim_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: startanimation must have a start frame\n");
    int start = atoi(token);
    token = Anim_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: startanimation must have a frame count\n");
    int count = atoi(token);
    token = Anim_Word(&p);
    if (!token[0])
        G_Error("G_Scripting: startanimation must have an fps count\n");
    int fps = atoi(token);

    // The animation travels in reused fields: the start frame in legsAnim, the frame count in
    // torsoAnim and the milliseconds per frame in weapon, so 20 fps gives 50. clientNum holds 1
    // for "noloop" and is reset to 0 before the options are read.
    ent->s.legsAnim = start;
    ent->s.torsoAnim = count;
    ent->s.weapon = fps ? 1000 / fps : 0; // no frame rate: no frame time
    kboolean random = ktrue;
    ent->s.clientNum = 0;
    for (token = Anim_Word(&p); token[0]; token = Anim_Word(&p))
    {
        if (!K_stricmp(token, "norandom"))
            random = kfalse;
        else if (!K_stricmp(token, "nolerp"))
            ent->s.animMovetype++;
        else if (!K_stricmp(token, "noloop"))
            ent->s.clientNum = 1;
    }
    // This is an offset from 0 to count - 1, without the start frame added. The count test also
    // keeps the remainder from dividing by zero.
    ent->s.frame = (random && count > 0) ? rand() % count : 0;
    return ktrue;
}

static kboolean G_ScriptAction_FreezeAnimation(gentity_t* ent, char* params)
{
    (void)params;
    // loopSound serves as the frozen mark here. startanimation does not touch it, so a new
    // animation alone does not clear it.
    ent->s.loopSound = 1;
    return ktrue;
}

static kboolean G_ScriptAction_UnFreezeAnimation(gentity_t* ent, char* params)
{
    (void)params;
    ent->s.loopSound = 0;
    return ktrue;
}

static kboolean G_ScriptAction_PlayAnim(gentity_t* ent, char* params)
{
    int headTime = ent->scriptStatus.scriptStackChangeTime;
    // A playanim that begins in this frame ends an earlier endless loop. The loop's own action is
    // told apart by its parameter pointer, not by its text, so a rerun with the same pointer keeps
    // the flag.
    if ((ent->scriptStatus.scriptFlags & SCRIPTFLAG_ANIMATING) && headTime == level.time &&
        params != ent->scriptStatus.animatingParams)
        ent->scriptStatus.scriptFlags &= ~SCRIPTFLAG_ANIMATING;

    const char* p = params;
    // Missing frames or a missing loop duration only print this and finish the action, so the
    // script goes on.
    const char* syntax =
        "G_Scripting: syntax error\n\nplayanim <startframe> <endframe> [LOOPING <duration>]\n";
    const char* token = params ? Anim_Word(&p) : "";
    if (!token[0])
    {
        G_Printf("%s", syntax);
        return ktrue;
    }
    int start = Anim_Int(token);
    token = Anim_Word(&p);
    if (!token[0])
    {
        G_Printf("%s", syntax);
        return ktrue;
    }
    int end = Anim_Int(token);
    // Taken in 64 bits, because the distance between two ints can be larger than an int.
    int64_t span = (int64_t)end - start;

    kboolean looping = kfalse, forever = kfalse, thirdWord = kfalse;
    int endTime = 0;
    float rate = 20;
    for (token = Anim_Word(&p); token[0]; token = Anim_Word(&p))
    {
        thirdWord = ktrue;
        if (!K_stricmp(token, "looping"))
        {
            token = Anim_Word(&p);
            if (!token[0])
            {
                G_Printf("%s", syntax);
                return ktrue;
            }
            looping = ktrue;
            // The duration counts from the start of the action, not from this call: begun at 5000,
            // "looping 3000" ends at 8000.
            endTime = VKR_HoldFloatToInt((double)headTime + (double)strtoll(token, nullptr, 10));
        }
        else if (!K_stricmp(token, "untilreachmarker"))
        {
            looping = ktrue;
            // Worked out anew on each call. While the move is under way the end lies 100 ms ahead,
            // so the action stays unfinished; once trDuration has passed, 0 lets it finish.
            endTime = G_WrapTimeSince(level.time, ent->s.pos.trTime) < ent->s.pos.trDuration
                          ? G_WrapTime(level.time, 100)
                          : 0;
        }
        else if (!K_stricmp(token, "forever"))
        {
            looping = ktrue;
            forever = ktrue;
            // Kept for the pointer comparison at the top of this function. The action itself
            // finishes at once, and the flag marks the loop as still running.
            ent->scriptStatus.animatingParams = params;
            ent->scriptStatus.scriptFlags |= SCRIPTFLAG_ANIMATING;
        }
        else if (!K_stricmp(token, "rate"))
        {
            token = Anim_Word(&p);
            if (!token[0])
                G_Error("G_Scripting: playanim has RATE parameter without an actual rate "
                        "specified");
            rate = (float)K_atof(token);
        }
    }
    // Counts 50 ms per frame: "playanim 10 30 rate 20" has a span of 20 and ends 1000 ms after its
    // start.
    if (!looping && thirdWord)
        endTime = VKR_HoldFloatToInt((double)headTime + (double)span * 50);

    // Whole frames since the start: 1270 ms at a rate of 20 is 25.4, so n is 25.
    int64_t n = VKR_HoldFloatToInt(floor(((double)level.time - headTime) * 0.001 * rate));
    int64_t frame;
    // A single run stops on the end frame. A loop from 10 to 15 has a span of 5 and shows 10 to
    // 14: with n = 7 it shows frame 12.
    if (!looping)
        frame = start + n < end ? start + n : end;
    else if (span) // a loop whose end is below its start still counts up from it
        frame = start + n % span;
    else // equal frames loop on the one frame
        frame = start;
    ent->s.frame = VKR_HoldFloatToInt((double)frame);

    if (forever || level.time >= endTime)
        return ktrue;
    return kfalse;
}

static kboolean G_ScriptAction_ChangeModel(gentity_t* ent, char* params)
{
    const char* p = params;
    char model[MAX_QPATH];
    K_strncpyz(model, Anim_Word(&p), sizeof(model));
    if (!model[0])
        G_Error("G_Scripting: changemodel must have a target model name\n");
    // The tag file shares the model's path and differs only in its extension, which is replaced by
    // ".tag".
    char tag[MAX_QPATH];
    COM_StripExtension(model, tag, sizeof(tag));
    K_strcat(tag, sizeof(tag), ".tag");
    ent->tagNumber = trap_LoadTag(tag);
    ent->s.modelindex2 = G_ModelIndex(model);
    return ktrue;
}

static kboolean G_ScriptAction_SetModelFromBrushmodel(gentity_t* ent, char* params)
{
    const char* p = params;
    char name[MAX_QPATH];
    K_strncpyz(name, Anim_Word(&p), sizeof(name));
    if (!name[0])
        G_Error("G_Scripting: setmodelfrombrushmodel must have an targetname\n");
    // Cleared first, so that leaving out "useoriginforpvs" also undoes an earlier call that set
    // it.
    ent->r.svFlags &= ~0x4000;
    kboolean nonsolid = kfalse;
    for (const char* token = Anim_Word(&p); token[0]; token = Anim_Word(&p))
    {
        if (!K_stricmp(token, "useoriginforpvs"))
            ent->r.svFlags |= 0x4000;
        else if (!K_stricmp(token, "nonsolid"))
            nonsolid = ktrue;
    }
    int found = -1;
    // The name is compared with modelname, and the first match ends the search.
    for (int i = 0; i < level.numBrushModels && i < MAX_BRUSHMODELS && found < 0; i++)
        if (!K_stricmp(level.brushModelInfo[i].modelname, name))
            found = i;
    if (found < 0)
    {
        char clean[MAX_QPATH];
        G_Error("G_Scripting: setmodelfrombrushmodel target not found %s\n",
                G_SCRIPT_PRINTABLE(name, clean));
    }
    // "*" and a number is how the engine names a brush model within the map. found has to be valid
    // here, which relies on G_Error not returning.
    trap_SetBrushModel(ent, va("*%i", level.brushModelInfo[found].model));
    // Has to follow trap_SetBrushModel, which sets the contents itself. Linking again makes the
    // world take up the cleared contents.
    if (nonsolid)
    {
        ent->clipmask = 0;
        ent->r.contents = 0;
        ent->s.eFlags |= 2;
        trap_LinkEntity(ent);
    }
    return ktrue;
}

static kboolean G_ScriptAction_ShaderRemap(gentity_t* ent, char* params)
{
    (void)ent;
    const char* p = params;
    char oldShader[256], newShader[256];
    K_strncpyz(oldShader, Anim_Word(&p), sizeof(oldShader));
    if (!oldShader[0])
        G_Error("G_Scripting: remapshader must have a target shader name\n");
    K_strncpyz(newShader, Anim_Word(&p), sizeof(newShader));
    if (!newShader[0])
        G_Error("G_Scripting: remapshader must have a new shader name\n");
    // The time is passed in seconds, so 12500 becomes 12.5. The remap is only recorded here;
    // remapshaderflush publishes it, so several remaps can share one flush.
    AddRemap(oldShader, newShader, level.time * 0.001f);
    return ktrue;
}

static kboolean G_ScriptAction_ShaderRemapFlush(gentity_t* ent, char* params)
{
    (void)ent;
    (void)params;
    trap_SetConfigstring(CS_SHADERSTATE, BuildShaderStateConfig());
    return ktrue;
}

// The null word at the end stops the loop in G_Script_BindActions, so new rows go above it.
const scriptActionRow_t g_scriptAnimActions[] = {
    {"startanimation", G_ScriptAction_StartAnimation},
    {"freezeanimation", G_ScriptAction_FreezeAnimation},
    {"unfreezeanimation", G_ScriptAction_UnFreezeAnimation},
    {"playanim", G_ScriptAction_PlayAnim},
    {"changemodel", G_ScriptAction_ChangeModel},
    {"setmodelfrombrushmodel", G_ScriptAction_SetModelFromBrushmodel},
    {"remapshader", G_ScriptAction_ShaderRemap},
    {"remapshaderflush", G_ScriptAction_ShaderRemapFlush},
    {nullptr, nullptr},
};
