// The map's script speakers on the client: their playback every frame and the speaker
// editor with which a map maker places, changes, deletes and restores them. Every completed
// change writes the whole list back to "sound/maps/<map>.sps".
#pragma once

#include "bg_speakers.h"
#include "cg_local.h"

#define CG_SPEAKER_CHAN_ITEM 4

// start-up: the map's speaker script read and every speaker's sound registered
void CG_LoadScriptSpeakers(void);
void CG_AddScriptSpeakers(void);
kboolean CG_SaveSpeakersToScript(void);
void CG_ActivateEditSoundMode(void);
void CG_DeActivateEditSoundMode(void);
void CG_ModifyEditSpeaker(void);
void CG_UndoEditSpeaker(void);
void CG_ToggleActiveOnScriptSpeaker(int index);
void CG_UnsetActiveOnScriptSpeaker(int index);
void CG_SetActiveOnScriptSpeaker(int index);
void CG_SpeakerEditorDraw(void);
void CG_SpeakerEditor_KeyHandling(int key, kboolean down);
void CG_SpeakerEditorMouseMove_Handling(int x, int y);
void CG_SetViewanglesForSpeakerEditor(void);
void CG_AddLineToScene(const vec3_t start, const vec3_t end, const vec4_t colour);
const char* CG_GetStrFromStrArray(const char* list, int index);

// the editor's state, for the views that show it
typedef struct
{
    vec3_t origin;
    vec3_t oldOrigin;
    int activeAxis; // -1 none, 0 x, 1 y, 2 z
} editHandle_t;

typedef struct
{
    bg_speaker_t* editSpeaker;
    kboolean editSpeakerActive;
    editHandle_t editSpeakerHandle;
    bg_speaker_t undoSpeaker;
    int undoSpeakerIndex; // -2 nothing, -1 a deleted speaker, else the modified one
    int numSpeakersInPvs;
    char noiseEditBuffer[64];
    char targetnameEditBuffer[32];
    char waitEditBuffer[12];
    char randomEditBuffer[12];
    char volumeEditBuffer[12];
    char rangeEditBuffer[12];
    char noiseMatchString[64];
    int noiseMatchCount;
    int noiseMatchIndex;
    qhandle_t speakerShader;
    qhandle_t speakerShaderGrayScale;
} cg_speakerEditor_t;
extern cg_speakerEditor_t cgSpeakerEditor;
