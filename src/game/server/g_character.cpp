// Characters on the server: loading a character file's animation group and
// script into one of the level's animation model records, the class defaults
// of both teams, and the choice of a client's character.
#include <cstdlib>
#include <cstring>

#include "g_clients.h"

// The loader accepts at most 99998 bytes: a length of 99999 or more is refused, so the closing
// zero always has a place in the buffer.
#define MAX_ANIMSCRIPT_TEXT 100000

// one script is read at a time, and the parse keeps no pointer into the text
static char animScriptText[MAX_ANIMSCRIPT_TEXT];

// A record counts as free while either name is empty. G_RegisterCharacter makes it taken by
// writing both names.
static kboolean G_ModelInfoIsFree(const animModelInfo_t* modelInfo)
{
    return (!modelInfo->animationGroup[0] || !modelInfo->animationScript[0]) ? ktrue : kfalse;
}

// Both names must agree, without regard to case: two characters that share a group but use
// different scripts need separate records.
static kboolean G_ModelInfoMatches(const animModelInfo_t* modelInfo,
                                   const bg_characterDef_t* definition)
{
    return (!K_stricmp(modelInfo->animationGroup, definition->animationGroup) &&
            !K_stricmp(modelInfo->animationScript, definition->animationScript))
               ? ktrue
               : kfalse;
}

// a failed pose registration costs only the mesh hit volumes
static void G_RegisterCharacterPose(const char* characterFile, bg_character_t* character,
                                    const bg_characterDef_t* definition)
{
    if (!G_VKRPoseRegisterCharacter(character, definition))
        G_Printf("Pose cache: unavailable for '%s'; existing damage volumes retained.\n",
                 characterFile);
}

// Reads the whole script into the shared buffer and parses it into the record. A missing, empty or
// overlong file gives a warning and kfalse.
static kboolean G_LoadAnimScript(const char* characterFile, animModelInfo_t* modelInfo,
                                 const char* scriptFile)
{
    fileHandle_t f = 0;
    int len = trap_FS_FOpenFile(scriptFile, &f, FS_READ);
    if (len < 1 || len >= MAX_ANIMSCRIPT_TEXT - 1)
    {
        if (len >= MAX_ANIMSCRIPT_TEXT - 1)
            G_Printf("File %s is too long\n", scriptFile);
        if (f)
            trap_FS_FCloseFile(f);
        G_Printf("^3WARNING: failed to load animation files referenced from '%s'\n", characterFile);
        return kfalse;
    }
    trap_FS_Read(animScriptText, len, f);
    // The parse receives no length, so the text must end in a zero.
    animScriptText[len] = '\0';
    trap_FS_FCloseFile(f);
    BG_AnimParseAnimScript(modelInfo, &level.animScriptData, scriptFile, animScriptText);
    return ktrue;
}

// Characters with the same group and script share one animation record. When no record matches,
// the first free one is named, given its group and filled from the script. The pose registration
// runs in both cases.
kboolean G_RegisterCharacter(const char* characterFile, bg_character_t* character)
{
    bg_characterDef_t definition;
    memset(&definition, 0, sizeof(definition));
    if (!BG_ParseCharacterFile(characterFile, &definition))
        return kfalse;

    animModelInfo_t* freeModelInfo = nullptr;
    for (int i = 0; i < MAX_ANIMSCRIPT_MODELS; i++)
    {
        animModelInfo_t* modelInfo = &level.animScriptData.modelInfo[i];
        if (G_ModelInfoIsFree(modelInfo))
        {
            // The first free record is only remembered, because a match may still follow: with
            // record 0 free and record 3 matching, record 3 is used.
            if (!freeModelInfo)
                freeModelInfo = modelInfo;
        }
        else if (G_ModelInfoMatches(modelInfo, &definition))
        {
            character->animModelInfo = modelInfo;
            G_RegisterCharacterPose(characterFile, character, &definition);
            return ktrue;
        }
    }

    // The lines below use the pointer unchecked, so they rely on G_Error not returning.
    if (!freeModelInfo)
        G_Error("unable to find a free modelinfo slot, cannot continue\n");

    character->animModelInfo = freeModelInfo;
    // From here on the record no longer counts as free, and a later character with the same two
    // names will find it.
    K_strncpyz(freeModelInfo->animationGroup, definition.animationGroup,
               sizeof(freeModelInfo->animationGroup));
    K_strncpyz(freeModelInfo->animationScript, definition.animationScript,
               sizeof(freeModelInfo->animationScript));
    BG_R_RegisterAnimationGroup(definition.animationGroup, freeModelInfo);

    if (!G_LoadAnimScript(characterFile, freeModelInfo, definition.animationScript))
        return kfalse;

    G_RegisterCharacterPose(characterFile, character, &definition);
    return ktrue;
}

// Sets up the default character for each class of both teams. G_UpdateCharacter starts from these
// entries, so a file that cannot be loaded is an error and not a warning.
void G_RegisterPlayerClasses(void)
{
    static const int teams[2] = {TEAM_AXIS, TEAM_ALLIES};
    for (int team : teams)
    {
        for (int cls = 0; cls < NUM_PLAYER_CLASSES; cls++)
        {
            const bg_playerclass_t* classInfo = BG_GetPlayerClassInfo(team, cls);
            bg_character_t* character = BG_GetCharacter(team, cls);
            K_strncpyz(character->characterFile, classInfo->characterFile,
                       sizeof(character->characterFile));
            if (!G_RegisterCharacter(character->characterFile, character))
            {
                G_Error("ERROR: G_RegisterPlayerClasses: failed to load character file '%s' for "
                        "the %s %s\n",
                        character->characterFile, team == TEAM_AXIS ? "Axis" : "Allied",
                        BG_ClassnameForNumber(cls));
            }
        }
    }
}

// the "ch" key: a map character slot 0..15 whose configuration string is set, else -1
static int G_UserinfoCharacterIndex(gclient_t* client, char* characterFile, int size)
{
    // The client number is the distance from the start of level.clients, so the pointer must point
    // into that array.
    int clientNum = (int)(client - level.clients);
    kboolean isBot = (g_entities[clientNum].r.svFlags & SVF_BOT) ? ktrue : kfalse;
    int gt = g_gametype.integer;
    // In these four game types a human keeps the class default. Bots may still name a character.
    if (!isBot &&
        (gt == GT_KORV || gt == GT_KORV_LMS || gt == GT_VKR_RESERVED || gt == GT_VKR_BODYCOUNT))
        return -1;
    char userinfo[CLIENT_USERINFO];
    trap_GetUserinfo(clientNum, userinfo, sizeof(userinfo));
    const char* text = Info_ValueForKey(userinfo, "ch");
    // decimal digits only: no sign, no blanks
    if (!text[0])
        return -1;
    int index = 0;
    for (const char* c = text; *c; c++)
    {
        if (*c < '0' || *c > '9')
            return -1;
        // The limit is tested after each digit, so a long number cannot overflow. "12" gives 1,
        // then 12; with sixteen slots "16" gives 1, then 16, and is refused.
        index = index * 10 + (*c - '0');
        if (index >= MAX_CHARACTERS)
            return -1;
    }
    trap_GetConfigstring(CS_CHARACTERS + index, characterFile, size);
    return characterFile[0] ? index : -1;
}

// Starts from the class default and replaces it when the user info names a usable character slot.
// A character file not yet in the pool is registered on first use.
void G_UpdateCharacter(gclient_t* client)
{
    bg_character_t* character = BG_GetCharacter(client->sess.sessionTeam, client->sess.playerType);
    // cut to the length the character pool keeps, so the lookup finds it again
    char characterFile[MAX_QPATH];
    int index = G_UserinfoCharacterIndex(client, characterFile, sizeof(characterFile));
    if (index >= 0)
    {
        character = BG_FindCharacter(characterFile);
        if (!character)
        {
            character = BG_FindFreeCharacter(characterFile);
            if (!character || !G_RegisterCharacter(characterFile, character))
                G_Error("ERROR: G_UpdateCharacter: invalid server character '%s'\n", characterFile);
        }
    }

    // ClientConnect clears the stored pointer, so the first call after a connection takes this
    // branch. The running animations belong to the previous character and are reset together with
    // their timers.
    if (character != client->pers.character || index != client->pers.characterIndex)
    {
        client->pers.character = character;
        client->pers.characterIndex = index;
        client->ps.legsTimer = 0;
        client->ps.legsAnim = 0;
        client->ps.torsoTimer = 0;
        client->ps.torsoAnim = 0;
        G_VKRPoseCharacterChanged(client);
    }
}
