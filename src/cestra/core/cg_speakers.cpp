// Script speakers: playback each frame, and the editor (targeting along the view, a panel of
// edit boxes, dropdowns and buttons, drag handles, undo). The list itself and its script
// reader are the shared code's; the editor writes the script back after every completed
// change.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cg_overlays.h"
#include "cg_draw2d.h"
#include "cg_effects.h"
#include "cg_hud.h"
#include "cg_hud_status.h"
#include "cg_panelbuttons.h"
#include "cg_speakers.h"

// Shared state of the editor. undoSpeakerIndex carries three meanings: -2 for nothing to undo, -1
// for a deleted speaker, and from 0 up the index of a modified one. undoSpeaker holds the matching
// copy.
cg_speakerEditor_t cgSpeakerEditor;

namespace
{

cg_speakerEditor_t& ed = cgSpeakerEditor;

// The words are indexed by the speaker's loop and broadcast values and are written to the script,
// so their order has to follow the enums and the dropdown lists below.
const char* const s_lt_string[] = {"no", "on", "off"};
const char* const s_bt_string[] = {"no", "global", "nopvs"};

const int kKeyTab = 9;
const int kKeyEscape = 27;
const int kCharFlag = 1024;
// The character flag plus 8, the backspace code: 1024 + 8.
const int kBackspaceChar = 1032;
// The pick limits are squared distances, which saves a square root: 64 means 8 units from the view
// line, 256 means 16 units from a handle's tip.
const float kTargetRangeSq = 64.0f;
const float kHandleLength = 32.0f;
const float kHandlePickSq = 256.0f;
const int kFileListSize = 100000;

qhandle_t speakerCrosshair[10];

// Yields an empty word for a value outside the table, so a bad value in a speaker cannot read past
// the array.
const char* loopWord(int loop)
{
    return loop >= 0 && loop < 3 ? s_lt_string[loop] : "";
}

const char* broadcastWord(int broadcast)
{
    return broadcast >= 0 && broadcast < 3 ? s_bt_string[broadcast] : "";
}

// --- the panel

panel_button_text_t speakerEditorTxt = {0.2f, 0.2f, {1, 1, 1, 0.5f}, 3, 0, nullptr};

// Declared ahead because the button definitions below take the addresses of these handlers.
static void renderBack(panel_button_t* button);
static void renderLocInfo(panel_button_t* button);
static void renderEdit(panel_button_t* button);
static void renderButton(panel_button_t* button);
static void renderDropdown(panel_button_t* button);
static void renderInfo(panel_button_t* button);
static kboolean noiseKeyDown(panel_button_t* button, int key);
static kboolean dropdownKeyDown(panel_button_t* button, int key);
static kboolean loopedKeyUp(panel_button_t* button, int key);
static kboolean broadcastKeyUp(panel_button_t* button, int key);
static kboolean buttonKeyDown(panel_button_t* button, int key);
static kboolean okKeyUp(panel_button_t* button, int key);
static kboolean cancelKeyUp(panel_button_t* button, int key);
static kboolean deleteKeyUp(panel_button_t* button, int key);
static void noiseFinish(panel_button_t* button);
static void targetnameFinish(panel_button_t* button);
static void waitFinish(panel_button_t* button);
static void randomFinish(panel_button_t* button);
static void volumeFinish(panel_button_t* button);
static void rangeFinish(panel_button_t* button);

// Options lie one after another, each closed by a zero byte, as CG_GetStrFromStrArray expects. The
// position of an option is cast straight to the enum when chosen, and the count of three is
// repeated in the dropdown's data[0].
char loopedOptions[] = "no\0on\0off\0";
char broadcastOptions[] = "no\0global\0nopvs\0";
char noiseLabel[] = "Noise:", targetnameLabel[] = "Targetname:", loopedLabel[] = "Looped:",
     broadcastLabel[] = "Broadcast:", waitLabel[] = "Wait:", randomLabel[] = "Random:",
     volumeLabel[] = "Volume:", rangeLabel[] = "Range:", okText[] = "Ok", cancelText[] = "Cancel",
     deleteText[] = "Delete";

// d0 and d1 fill the first two data slots. A dropdown keeps its number of options in data[0] and
// the chosen one in data[1]; an edit box passes the length of its buffer in d0. The buttons share
// one text style, so setting its font once serves the whole panel.
#define SPK_BUTTON(x, y, w, h, text, d0, d1, down, up, draw, finish)                               \
    {                                                                                              \
        nullptr, text, {x, y, w, h}, {d0, d1, 0, 0, 0, 0, 0, 0}, &speakerEditorTxt, down, up,      \
            draw, finish, 0                                                                        \
    }
#define SPK_LABEL(y, text)                                                                         \
    SPK_BUTTON(361, y, 0, 0, text, 0, 0, nullptr, nullptr, BG_PanelButtonsRender_Text, nullptr)

panel_button_t speakerInfo =
    SPK_BUTTON(344, 184, 272, 72, nullptr, 0, 0, nullptr, nullptr, renderInfo, nullptr);
panel_button_t speakerEditorBack =
    SPK_BUTTON(360, 330, 272, 142, nullptr, 0, 0, nullptr, nullptr, renderBack, nullptr);
panel_button_t speakerEditorLocInfo =
    SPK_BUTTON(361, 339, 272, 10, nullptr, 0, 0, nullptr, nullptr, renderLocInfo, nullptr);
panel_button_t speakerEditorNoiseLabel = SPK_LABEL(353, noiseLabel);
// The edit box with a key handler of its own, which adds name completion on Tab and passes the
// other keys on to the common edit code.
panel_button_t speakerEditorNoiseEdit =
    SPK_BUTTON(430, 344, 200, 12, cgSpeakerEditor.noiseEditBuffer, 64, 0, noiseKeyDown, nullptr,
               renderEdit, noiseFinish);
panel_button_t speakerEditorTargetnameLabel = SPK_LABEL(367, targetnameLabel);
panel_button_t speakerEditorTargetnameEdit =
    SPK_BUTTON(430, 358, 200, 12, cgSpeakerEditor.targetnameEditBuffer, 32, 0,
               BG_PanelButton_EditClick, nullptr, renderEdit, targetnameFinish);
panel_button_t speakerEditorLoopedLabel = SPK_LABEL(381, loopedLabel);
panel_button_t speakerEditorLoopedDropdown = SPK_BUTTON(
    430, 372, 60, 12, loopedOptions, 3, 0, dropdownKeyDown, loopedKeyUp, renderDropdown, nullptr);
panel_button_t speakerEditorBroadcastLabel = SPK_LABEL(395, broadcastLabel);
panel_button_t speakerEditorBroadcastDropdown =
    SPK_BUTTON(430, 386, 60, 12, broadcastOptions, 3, 0, dropdownKeyDown, broadcastKeyUp,
               renderDropdown, nullptr);
panel_button_t speakerEditorWaitLabel = SPK_LABEL(409, waitLabel);
panel_button_t speakerEditorWaitEdit =
    SPK_BUTTON(430, 400, 200, 12, cgSpeakerEditor.waitEditBuffer, 12, 2, BG_PanelButton_EditClick,
               nullptr, renderEdit, waitFinish);
panel_button_t speakerEditorRandomLabel = SPK_LABEL(423, randomLabel);
panel_button_t speakerEditorRandomEdit =
    SPK_BUTTON(430, 414, 200, 12, cgSpeakerEditor.randomEditBuffer, 12, 2, BG_PanelButton_EditClick,
               nullptr, renderEdit, randomFinish);
panel_button_t speakerEditorVolumeLabel = SPK_LABEL(437, volumeLabel);
panel_button_t speakerEditorVolumeEdit =
    SPK_BUTTON(430, 428, 200, 12, cgSpeakerEditor.volumeEditBuffer, 12, 2, BG_PanelButton_EditClick,
               nullptr, renderEdit, volumeFinish);
panel_button_t speakerEditorRangeLabel = SPK_LABEL(451, rangeLabel);
panel_button_t speakerEditorRangeEdit =
    SPK_BUTTON(430, 442, 200, 12, cgSpeakerEditor.rangeEditBuffer, 12, 2, BG_PanelButton_EditClick,
               nullptr, renderEdit, rangeFinish);
panel_button_t speakerEditorOkButton =
    SPK_BUTTON(376, 458, 70, 12, okText, 0, 0, buttonKeyDown, okKeyUp, renderButton, nullptr);
panel_button_t speakerEditorCancelButton = SPK_BUTTON(
    461, 458, 70, 12, cancelText, 0, 0, buttonKeyDown, cancelKeyUp, renderButton, nullptr);
panel_button_t speakerEditorDeleteButton = SPK_BUTTON(
    546, 458, 70, 12, deleteText, 0, 0, buttonKeyDown, deleteKeyUp, renderButton, nullptr);

panel_button_t* speakerInfoButtons[] = {&speakerInfo, nullptr};
// The null entry ends the list. The backdrop stands first so that, drawn in list order, it lies
// beneath the labels and boxes.
panel_button_t* speakerEditorButtons[] = {
    &speakerEditorBack,
    &speakerEditorLocInfo,
    &speakerEditorNoiseLabel,
    &speakerEditorNoiseEdit,
    &speakerEditorTargetnameLabel,
    &speakerEditorTargetnameEdit,
    &speakerEditorLoopedLabel,
    &speakerEditorLoopedDropdown,
    &speakerEditorBroadcastLabel,
    &speakerEditorBroadcastDropdown,
    &speakerEditorWaitLabel,
    &speakerEditorWaitEdit,
    &speakerEditorRandomLabel,
    &speakerEditorRandomEdit,
    &speakerEditorVolumeLabel,
    &speakerEditorVolumeEdit,
    &speakerEditorRangeLabel,
    &speakerEditorRangeEdit,
    &speakerEditorOkButton,
    &speakerEditorCancelButton,
    &speakerEditorDeleteButton,
    nullptr,
};

// Leaves editSpeaker and the undo copy as they are, which is what makes undo possible after Ok.
// Callers that must forget the speaker clear it themselves.
void closePanel(void)
{
    ed.editSpeakerActive = kfalse;
    CG_EventHandling(CESTRA_EVENT_CLOSE_SPEAKEREDITOR, ktrue);
}

// Puts the editor into its idle state: no axis held, no target, panel closed, nothing to undo.
void resetEditor(void)
{
    ed.editSpeakerHandle.activeAxis = -1;
    ed.editSpeaker = nullptr;
    ed.editSpeakerActive = kfalse;
    ed.undoSpeakerIndex = -2;
}

// --- the 3D scene

void addSprite(const vec3_t origin, float radius, qhandle_t shader, const byte rgba[4])
{
    refEntity_t re;
    std::memset(&re, 0, sizeof(re));
    re.reType = RT_SPRITE;
    VectorCopy(origin, re.origin);
    VectorCopy(origin, re.oldorigin);
    re.radius = radius;
    re.customShader = shader;
    std::memcpy(re.shaderRGBA, rgba, 4);
    trap_R_AddRefEntityToScene(&re);
}

// Draws one line and one end sprite per axis, with x in red, y in green and z in blue. While an
// axis is dragged the other two are dimmed to 76/255; with no axis held they are all bright.
void drawHandles(void)
{
    for (int axis = 0; axis < 3; axis++)
    {
        vec3_t tip;
        VectorCopy(ed.editSpeakerHandle.origin, tip);
        // pickAxis builds the tip the same way; the two must agree or the mouse would catch a
        // handle where none is drawn.
        tip[axis] += kHandleLength;
        int active = ed.editSpeakerHandle.activeAxis;
        float channel = (active == -1 || active == axis) ? 1.0f : 76.0f / 255.0f;
        vec4_t colour = {0, 0, 0, 1};
        colour[axis] = channel;
        CG_AddLineToScene(ed.editSpeakerHandle.origin, tip, colour);
        byte rgba[4] = {0, 0, 0, 255};
        rgba[axis] = (byte)(channel * 255);
        addSprite(tip, 3, cg_fxMedia.waterBubbleShader, rgba);
    }
}

// squared distance of a point from the unbounded line through start along dir (unit)
float distanceFromLineSq(const vec3_t point, const vec3_t start, const vec3_t dir)
{
    vec3_t d, onLine;
    VectorSubtract(point, start, d);
    // Projects the point onto the line and measures from there. With the start at 0 0 0, dir 1 0 0
    // and the point 10 3 4, the nearest spot is 10 0 0 and the result 9 + 16 = 25. A dir that is
    // not of unit length would misplace the spot.
    VectorMA(start, DotProduct(d, dir), dir, onLine);
    return DistanceSquared(point, onLine);
}

// Draws the speaker icons and, while the panel is closed, also chooses the target: the visible
// speaker closest to the line of sight.
void renderScriptSpeakers(void)
{
    ed.numSpeakersInPvs = 0;
    bg_speaker_t* best = nullptr;
    float bestDistSq = kTargetRangeSq;
    const float* view = cg.refdef.vieworg;
    for (int i = 0; i < BG_NumScriptSpeakers(); i++)
    {
        bg_speaker_t* speaker = BG_GetScriptSpeaker(i);
        bool inPvs = trap_R_inPVS(view, speaker->origin) != 0;
        // The speaker being edited is drawn even when it is outside the visible set, so that it
        // does not vanish while it is dragged. Others out of sight are neither drawn nor
        // considered as a target.
        if (ed.editSpeakerActive && speaker == ed.editSpeaker)
            drawHandles();
        else if (!inPvs)
            continue;
        if (inPvs)
            ed.numSpeakersInPvs++;

        static const byte white[4] = {255, 255, 255, 255};
        static const byte targeted[4] = {255, 170, 170, 255};
        static const byte others[4] = {63, 63, 63, 255};
        // editSpeaker is still the choice of the previous frame here, as the new one is stored
        // after the loop. With a target present, the icons turn grey and the target gets a reddish
        // tint.
        if (ed.editSpeaker)
            addSprite(speaker->origin, 8, ed.speakerShaderGrayScale,
                      speaker == ed.editSpeaker ? targeted : others);
        else
            addSprite(speaker->origin, 8, ed.speakerShader, white);

        if (!ed.editSpeakerActive)
        {
            float d = distanceFromLineSq(speaker->origin, view, cg.refdef.viewaxis[0]);
            // What counts is the distance from the view axis, not from the viewer, so a far
            // speaker near the centre beats a close one at the side. On a tie the later one wins.
            if (d <= bestDistSq)
            {
                bestDistSq = d;
                best = speaker;
            }
        }
    }
    // An open panel keeps its speaker whatever the view does. Otherwise the target is replaced
    // every frame, and becomes null when nothing lies within 8 units of the view axis.
    if (!ed.editSpeakerActive)
        ed.editSpeaker = best;
}

void playScriptSpeaker(bg_speaker_t* speaker, bool global)
{
    CG_Printf("ZENRA DEBUG: entered script speaker\n");
    if (speaker->loop == S_LT_LOOPED_ON || speaker->loop == S_LT_LOOPED_OFF)
    {
        // The time at which the loop began is kept while the speaker stays active and passed along
        // with every call. playSpeakers sets it back to 0 when the speaker goes silent, so the
        // next activation starts afresh.
        if (!speaker->soundTime)
            speaker->soundTime = trap_S_GetCurrentSoundTime();
        static const vec3_t still = {0, 0, 0};
        trap_S_AddRealLoopingSound(speaker->origin, still, speaker->noise, speaker->range,
                                   speaker->volume, speaker->soundTime);
        return;
    }
    if (global)
        trap_S_StartLocalSound(speaker->noise, CG_SPEAKER_CHAN_ITEM);
    else
        trap_S_StartSoundVControl(speaker->origin, -1, CG_SPEAKER_CHAN_ITEM, speaker->noise,
                                  speaker->volume);
}

// time + wait + random x r, truncated; a script's intervals reach the ends of an int, so the
// sum is taken wide and held to the int range
int nextActivation(const bg_speaker_t* speaker, float r)
{
    // At time 10000 with wait 2000, random 500 and r = -0.5 the next activation is at 11750.
    // Starting with a double keeps the additions from overflowing an int.
    return VKR_HoldFloatToInt((double)cg.time + speaker->wait + speaker->random * (double)r);
}

// Runs through the speakers once per call: decides whether a timed one is due, plays what is
// active, then switches the one-shot ones off again.
void playSpeakers(void)
{
    for (int i = 0; i < BG_NumScriptSpeakers(); i++)
    {
        bg_speaker_t* speaker = BG_GetScriptSpeaker(i);
        if (!speaker->noise)
            continue;
        bool looped = speaker->loop != S_LT_NOT_LOOPED;
        // A one-shot speaker with neither wait nor random does not fire by itself; it waits for
        // CG_SetActiveOnScriptSpeaker or the toggle.
        if (!looped && cg.time >= speaker->nextActivateTime && (speaker->wait || speaker->random))
        {
            speaker->activated = ktrue;
            // Maps 0..32767 to -1..1: 0 gives -1 and 32767 gives 1. The interval thus varies
            // around wait by up to random in either direction. The mask keeps the range the same
            // where rand returns larger numbers.
            float r = 2.0f * ((float)(std::rand() & 32767) / 32767.0f - 0.5f);
            speaker->nextActivateTime = nextActivation(speaker, r);
        }
        if (!speaker->activated)
        {
            speaker->soundTime = 0;
            continue;
        }
        switch (speaker->broadcast)
        {
        case S_BT_GLOBAL:
            playScriptSpeaker(speaker, true);
            break;
        case S_BT_NOPVS:
            playScriptSpeaker(speaker, false);
            break;
        case S_BT_LOCAL:
            // A local speaker is heard when its origin is in the potentially visible set. A
            // one-shot that comes due outside it is spent all the same, not saved up for later.
            if (trap_R_inPVS(cg.refdef.vieworg, speaker->origin))
                playScriptSpeaker(speaker, false);
            break;
        default:
            break;
        }
        // One activation is one sound for a speaker that is not looped. A looped one stays active,
        // and is submitted again on each call, until something switches it off.
        if (!looped)
            speaker->activated = kfalse;
    }
}

// --- panel handlers

static kboolean buttonKeyDown(panel_button_t* button, int key)
{
    if (key != K_MOUSE1)
        return kfalse;
    // Pressing takes the focus and nothing more; the action follows on release, which checks that
    // this button still holds the focus.
    BG_PanelButtons_SetFocusButton(button);
    return ktrue;
}

// For a dropdown, holding the focus is what being open means, so the press opens it.
static kboolean dropdownKeyDown(panel_button_t* button, int key)
{
    return buttonKeyDown(button, key);
}

// the option rows under an open dropdown: every option but the chosen one
int dropdownRowOption(const panel_button_t* button, int row)
{
    // With three options and option 1 chosen, row 0 is option 0, row 1 is option 2, and row 2
    // gives -1.
    int shown = 0;
    for (int option = 0; option < button->data[0]; option++)
    {
        if (option == button->data[1])
            continue;
        if (shown++ == row)
            return option;
    }
    return -1;
}

// Tests the rows at the same 12-unit steps that renderDropdown draws them at. The closed field
// itself is not a row, so a release there chooses nothing.
int dropdownHit(panel_button_t* button)
{
    for (int row = 0; row < button->data[0] - 1; row++)
    {
        rectDef_t r = button->rect;
        r.y += 12 * (row + 1);
        if (BG_CursorInRect(&r))
            return dropdownRowOption(button, row);
    }
    return -1;
}

kboolean dropdownKeyUp(panel_button_t* button, int key, void (*choose)(int option))
{
    if (key != K_MOUSE1 || BG_PanelButtons_GetFocusButton() != button)
        return kfalse;
    int option = dropdownHit(button);
    // The row was translated with the old data[1], so data[1] may change only after the option is
    // known. A release outside the rows leaves the choice alone and just closes the list.
    if (option >= 0)
    {
        choose(option);
        button->data[1] = option;
    }
    BG_PanelButtons_SetFocusButton(nullptr);
    return ktrue;
}

void chooseLooped(int option)
{
    // The cast relies on the option order matching the enum's: no, on, off.
    if (ed.editSpeaker)
        ed.editSpeaker->loop = (speakerLoopType_t)option;
}

void chooseBroadcast(int option)
{
    if (ed.editSpeaker)
        ed.editSpeaker->broadcast = (speakerBroadcastType_t)option;
}

static kboolean loopedKeyUp(panel_button_t* button, int key)
{
    kboolean taken = dropdownKeyUp(button, key, chooseLooped);
    // A loop set to "on" starts playing at once, while "off" and "no" fall silent. This makes the
    // change audible while the panel is still open.
    if (taken && ed.editSpeaker)
        ed.editSpeaker->activated = ed.editSpeaker->loop == S_LT_LOOPED_ON ? ktrue : kfalse;
    return taken;
}

static kboolean broadcastKeyUp(panel_button_t* button, int key)
{
    return dropdownKeyUp(button, key, chooseBroadcast);
}

// a released button acts only while the cursor is still on it
bool buttonReleased(panel_button_t* button, int key)
{
    if (key != K_MOUSE1 || BG_PanelButtons_GetFocusButton() != button)
        return false;
    // The focus is given up even when the cursor has left the button. The result true means that
    // the key was consumed; the callers test the cursor themselves before they act.
    BG_PanelButtons_SetFocusButton(nullptr);
    return true;
}

// The boxes and dropdowns have already changed the speaker itself, so Ok has just the script to
// write. The undo copy stays, which lets the change be taken back later.
static kboolean okKeyUp(panel_button_t* button, int key)
{
    if (!buttonReleased(button, key))
        return kfalse;
    if (BG_CursorInRect(&button->rect))
    {
        CG_SaveSpeakersToScript();
        closePanel();
    }
    return ktrue;
}

static kboolean cancelKeyUp(panel_button_t* button, int key)
{
    if (!buttonReleased(button, key))
        return kfalse;
    if (BG_CursorInRect(&button->rect))
    {
        // Copies back the state saved when the panel opened, which reverts fields, dropdowns and
        // dragging in one step. With nothing changed there is nothing left to undo, hence the -2.
        if (ed.editSpeaker)
            *ed.editSpeaker = ed.undoSpeaker;
        ed.undoSpeakerIndex = -2;
        ed.editSpeaker = nullptr;
        closePanel();
    }
    return ktrue;
}

static kboolean deleteKeyUp(panel_button_t* button, int key)
{
    if (!buttonReleased(button, key))
        return kfalse;
    if (BG_CursorInRect(&button->rect))
    {
        // The copy made on opening the panel serves as the undo copy of the deleted speaker, so an
        // undo brings it back as it was before this round of edits.
        ed.undoSpeakerIndex = -1;
        if (ed.editSpeaker)
            BG_SS_DeleteSpeaker(BG_GetIndexForSpeaker(ed.editSpeaker));
        CG_SaveSpeakersToScript();
        // The pointer was needed to find the index for the deletion; after that it no longer
        // stands for this speaker and must not be used.
        ed.editSpeaker = nullptr;
        closePanel();
    }
    return ktrue;
}

// --- leaving an edit box: numbers as decimal integers

void setBox(char* box, int size, int value)
{
    Com_sprintf(box, size, "%i", value);
}

// Turns the text of a box into a field. An empty box takes emptyValue and a negative number
// becomes 0, and in both cases the box is rewritten to show the value in use. Text without digits
// reads as 0.
void numberFinish(char* box, int size, int* field, int emptyValue)
{
    if (!box[0])
    {
        *field = emptyValue;
        setBox(box, size, emptyValue);
        return;
    }
    // a number past the int range (the box holds eleven digits) is held to it
    long long wide = std::strtoll(box, nullptr, 10);
    int value = VKR_HoldToInt(wide);
    if (value < 0)
    {
        *field = 0;
        setBox(box, size, 0);
        return;
    }
    *field = value;
}

static void noiseFinish(panel_button_t*)
{
    if (!ed.editSpeaker)
        return;
    // An emptied box takes the sound away: with a noise of 0 playSpeakers passes the speaker over.
    if (!ed.noiseEditBuffer[0])
    {
        ed.editSpeaker->filename[0] = 0;
        ed.editSpeaker->noise = 0;
        return;
    }
    K_strncpyz(ed.editSpeaker->filename, ed.noiseEditBuffer, sizeof(ed.editSpeaker->filename));
    // Registered from the stored filename, not from the box, so the handle belongs to the name
    // that will be saved.
    ed.editSpeaker->noise = trap_S_RegisterSound(ed.editSpeaker->filename, kfalse);
}

static void targetnameFinish(panel_button_t*)
{
    if (ed.editSpeaker)
        K_strncpyz(ed.editSpeaker->targetname, ed.targetnameEditBuffer,
                   sizeof(ed.editSpeaker->targetname));
}

static void waitFinish(panel_button_t*)
{
    if (ed.editSpeaker)
        numberFinish(ed.waitEditBuffer, sizeof(ed.waitEditBuffer), &ed.editSpeaker->wait, 0);
}

static void randomFinish(panel_button_t*)
{
    if (ed.editSpeaker)
        numberFinish(ed.randomEditBuffer, sizeof(ed.randomEditBuffer), &ed.editSpeaker->random, 0);
}

static void volumeFinish(panel_button_t*)
{
    if (!ed.editSpeaker)
        return;
    // An empty box means 127 here, and 1250 for the range below, where the other number boxes fall
    // back to 0.
    numberFinish(ed.volumeEditBuffer, sizeof(ed.volumeEditBuffer), &ed.editSpeaker->volume, 127);
    // Limits the volume to 65535 and shows it: 70000 typed becomes 65535 in the field and in the
    // box.
    if (ed.editSpeaker->volume >= 65536)
    {
        ed.editSpeaker->volume = 65535;
        setBox(ed.volumeEditBuffer, sizeof(ed.volumeEditBuffer), 65535);
    }
}

static void rangeFinish(panel_button_t*)
{
    if (ed.editSpeaker)
        numberFinish(ed.rangeEditBuffer, sizeof(ed.rangeEditBuffer), &ed.editSpeaker->range, 1250);
}

// --- noise completion

// the n-th name of the listing that begins with prefix, or none
const char* nthMatch(const char* list, int count, const char* prefix, int n, int* matches)
{
    const char* found = nullptr;
    int seen = 0;
    int len = (int)std::strlen(prefix);
    const char* name = list;
    // The names lie back to back, each ended by a zero byte. The loop goes on after the hit
    // because the caller also wants the total: for "a1", "b", "a2" with prefix "a" and n = 1 the
    // result is "a2" with 2 matches.
    for (int i = 0; i < count; i++, name += std::strlen(name) + 1)
    {
        if (K_stricmpn(name, prefix, len))
            continue;
        if (seen == n)
            found = name;
        seen++;
    }
    if (matches)
        *matches = seen;
    return found;
}

// The first Tab takes the typed file name as the prefix and fills in the first match. Further Tabs
// keep that prefix in noiseMatchString and step through the other matches.
void completeNoise(void)
{
    char dir[64];
    char base[64];
    COM_StripFilename(ed.noiseEditBuffer, dir, sizeof(dir));
    K_strncpyz(base, COM_SkipPath(ed.noiseEditBuffer), sizeof(base));
    // When the text equals its own directory part there is no file name to complete.
    if (!K_stricmp(ed.noiseEditBuffer, dir))
        return;
    // Static because 100000 bytes is a lot to put on the stack. The candidate points into it, so
    // it has to be copied out before the next listing.
    static char listing[kFileListSize];
    int count = trap_FS_GetFileList(dir, "", listing, sizeof(listing));
    const char* candidate = nullptr;
    int matchLen = (int)std::strlen(ed.noiseMatchString);
    // A new search begins when no prefix is remembered or the name in the box no longer starts
    // with it. After a completion the box still starts with the prefix, which is how the next Tab
    // is known to continue.
    if (!ed.noiseMatchString[0] || K_stricmpn(base, ed.noiseMatchString, matchLen))
    {
        K_strncpyz(ed.noiseMatchString, base, sizeof(ed.noiseMatchString));
        ed.noiseMatchCount = ed.noiseMatchIndex = 0;
        if (count <= 0)
        {
            ed.noiseMatchString[0] = 0;
            return;
        }
        candidate = nthMatch(listing, count, base, 0, &ed.noiseMatchCount);
    }
    else
    {
        // The single match is already in the box, so another Tab has nothing to offer.
        if (ed.noiseMatchCount == 1)
            return;
        // Wraps around: three matches come up as 0, 1, 2 and then 0 again.
        if (++ed.noiseMatchIndex >= ed.noiseMatchCount)
            ed.noiseMatchIndex = 0;
        candidate =
            nthMatch(listing, count, ed.noiseMatchString, ed.noiseMatchIndex, &ed.noiseMatchCount);
    }
    if (!candidate)
    {
        // Forgetting the prefix makes the next Tab start a new search from whatever is in the box.
        ed.noiseMatchString[0] = 0;
        return;
    }
    // The two parts are joined without a separator, so dir has to bring its own trailing slash.
    Com_sprintf(ed.noiseEditBuffer, sizeof(ed.noiseEditBuffer), "%s%s", dir, candidate);
}

static kboolean noiseKeyDown(panel_button_t* button, int key)
{
    if (BG_PanelButtons_GetFocusButton() == button)
    {
        if (key == kKeyTab)
        {
            completeNoise();
            return ktrue;
        }
        // Typing or deleting ends the completion in progress. Character events carry the flag
        // 1024: 'a' arrives as 1121 and leaves 97, above the control codes. Backspace leaves 8,
        // hence the test of its own.
        if ((key & kCharFlag) && (key == kBackspaceChar || (key & ~kCharFlag) > 31))
            ed.noiseMatchString[0] = 0;
    }
    return BG_PanelButton_EditClick(button, key);
}

// --- 2D drawing

void textLine(float x, float y, const char* text)
{
    CG_Text_Paint_Ext(x, y, speakerEditorTxt.scalex, speakerEditorTxt.scaley,
                      speakerEditorTxt.colour, text, 0, 0, speakerEditorTxt.style,
                      speakerEditorTxt.font);
}

void panelFill(const rectDef_t& r, const float* rgb, float alpha)
{
    vec4_t c = {rgb[0], rgb[1], rgb[2], alpha};
    CG_FillRect(r.x, r.y, r.w, r.h, c);
}

void panelOutline(const rectDef_t& r, float alpha = 1.0f)
{
    vec4_t c = {colorBlue[0], colorBlue[1], colorBlue[2], alpha};
    CG_DrawRect_FixedBorder(r.x, r.y, r.w, r.h, 1, c);
}

static void renderBack(panel_button_t* button)
{
    rectDef_t r = {button->rect.x - 2, button->rect.y - 2, button->rect.w + 4, button->rect.h + 4};
    panelFill(r, colorMdBlue, 0.5f);
    panelOutline(r);
}

static void renderLocInfo(panel_button_t* button)
{
    if (!ed.editSpeaker)
        return;
    const float* o = ed.editSpeaker->origin;
    textLine(button->rect.x, button->rect.y, va("Speaker at %.2f %.2f %.2f", o[0], o[1], o[2]));
}

static void renderEdit(panel_button_t* button)
{
    bool focused = BG_PanelButtons_GetFocusButton() == button;
    panelFill(button->rect, focused ? colorYellow : colorWhite, 0.3f);
    // The offset goes into a copy. Changing the button itself would shift the box a little further
    // with every frame and move its click area too.
    panel_button_t moved = *button;
    moved.rect.x += 2;
    moved.rect.h -= 3;
    BG_PanelButton_RenderEdit(&moved);
}

static void renderButton(panel_button_t* button)
{
    panel_button_t* focus = BG_PanelButtons_GetFocusButton();
    if (focus == button)
        panelFill(button->rect, colorMdBlue, 0.5f);
    else if (!focus && BG_CursorInRect(&button->rect))
        panelFill(button->rect, colorWhite, 0.5f);
    else
        panelFill(button->rect, colorWhite, 0.3f);
    panelOutline(button->rect);
    float w =
        (float)CG_Text_Width_Ext(button->text, speakerEditorTxt.scalex, 0, speakerEditorTxt.font);
    // Centres the caption: in a 70-wide button a text of width 20 starts 25 from the left edge.
    textLine(button->rect.x + (button->rect.w - w) / 2, button->rect.y + 9, button->text);
}

void centredWord(float x, float w, float y, const char* word)
{
    float tw = (float)CG_Text_Width_Ext(word, speakerEditorTxt.scalex, 0, speakerEditorTxt.font);
    textLine(x + (w - tw) / 2, y, word);
}

static void renderDropdown(panel_button_t* button)
{
    panel_button_t* focus = BG_PanelButtons_GetFocusButton();
    bool focused = focus == button;
    const rectDef_t& r = button->rect;
    // The field is split into a text part and a square arrow part as wide as the field is high: 60
    // by 12 becomes 48 and 12.
    rectDef_t text = {r.x, r.y, r.w - r.h, r.h};
    rectDef_t arrow = {r.x + r.w - r.h, r.y, r.h, r.h};
    panelFill(text, focused ? colorYellow : colorWhite, 0.3f);
    panelOutline(text);
    if (focused)
        panelFill(arrow, colorYellow, 0.3f);
    else if (!focus && BG_CursorInRect(&button->rect))
        panelFill(arrow, colorWhite, 0.5f);
    else
        panelFill(arrow, colorWhite, 0.3f);
    panelOutline(arrow);
    centredWord(arrow.x, arrow.w, r.y + 9, "V");
    centredWord(text.x, text.w, r.y + 9, CG_GetStrFromStrArray(button->text, button->data[1]));
    if (!focused)
        return;
    int rows = button->data[0] - 1;
    for (int row = 0; row < rows; row++)
    {
        // These rectangles have to stay equal to the ones dropdownHit tests, or a click would
        // choose another row than the one under the cursor.
        rectDef_t rr = {r.x, r.y + 12 * (row + 1), r.w, r.h};
        const float* base = BG_CursorInRect(&rr) ? colorYellow : colorWhite;
        // The rows are painted opaque so that the boxes behind do not show through. The colour is
        // darkened instead of using a low alpha.
        vec3_t dim = {base[0] * 0.3f, base[1] * 0.3f, base[2] * 0.3f};
        panelFill(rr, dim, 1.0f);
        int option = dropdownRowOption(button, row);
        centredWord(text.x, text.w, rr.y + 9, CG_GetStrFromStrArray(button->text, option));
    }
    rectDef_t around = {r.x, r.y + 12, r.w, 12.0f * (float)rows};
    panelOutline(around, 0.3f);
}

static void renderInfo(panel_button_t* button)
{
    const bg_speaker_t* s = ed.editSpeaker;
    if (!s)
        return;
    // Room for the nine lines that appear when every optional field is set. A further line needs a
    // larger array, because n is not checked.
    char lines[9][96];
    int n = 0;
    Com_sprintf(lines[n++], 96, "Speaker at %.2f %.2f %.2f", s->origin[0], s->origin[1],
                s->origin[2]);
    if (s->filename[0])
        Com_sprintf(lines[n++], 96, "noise: %s", s->filename);
    if (s->targetname[0])
        Com_sprintf(lines[n++], 96, "targetname: %s", s->targetname);
    Com_sprintf(lines[n++], 96, "looped: %s", loopWord(s->loop));
    Com_sprintf(lines[n++], 96, "broadcast: %s", broadcastWord(s->broadcast));
    if (s->wait)
        Com_sprintf(lines[n++], 96, "wait: %i", s->wait);
    if (s->random)
        Com_sprintf(lines[n++], 96, "random: %i", s->random);
    if (s->volume)
        Com_sprintf(lines[n++], 96, "volume: %i", s->volume);
    if (s->range)
        Com_sprintf(lines[n++], 96, "range: %i", s->range);
    // The widest line is measured first, since the box has to be drawn before the text that lies
    // on it.
    int widest = 0;
    for (int i = 0; i < n; i++)
    {
        int w = CG_Text_Width_Ext(lines[i], speakerEditorTxt.scalex, 0, speakerEditorTxt.font);
        if (w > widest)
            widest = w;
    }
    // The height follows the number of lines: four lines give 8.5 * 4 + 4 = 38.
    rectDef_t box = {button->rect.x - 2, button->rect.y - 2, (float)widest + 4, 8.5f * n + 4};
    panelFill(box, colorMdBlue, 0.5f);
    panelOutline(box);
    for (int i = 0; i < n; i++)
        textLine(button->rect.x, button->rect.y + 8 + 8 * i, lines[i]);
}

// the keys bound to a command: "A or B", "A" or "???"
void keysFor(const char* binding, char* out, int size)
{
    int key1 = -1, key2 = -1;
    trap_Key_KeysForBinding(binding, &key1, &key2);
    char first[32] = "???", second[40] = "";
    if (key1 != -1)
    {
        trap_Key_KeynumToStringBuf(key1, first, sizeof(first));
        // The cast to unsigned char matters: toupper is undefined for a negative char value.
        for (char* c = first; *c; c++)
            *c = (char)std::toupper((unsigned char)*c);
    }
    if (key2 != -1)
    {
        char name[32];
        trap_Key_KeynumToStringBuf(key2, name, sizeof(name));
        for (char* c = name; *c; c++)
            *c = (char)std::toupper((unsigned char)*c);
        Com_sprintf(second, sizeof(second), " or %s", name);
    }
    Com_sprintf(out, size, "%s%s", first, second);
}

void drawHelpLines(void)
{
    const vec4_t colour = {1, 1, 1, 0.8f};
    // With the undo line there are four lines instead of three, so the block starts 10 higher.
    // Either way the last line sits at 472.
    float y = ed.undoSpeakerIndex == -2 ? 452.0f : 442.0f;
    char keys[96];
    // Captures y by reference, so each call moves the next line down by 10.
    auto line = [&](const char* text)
    {
        CG_Text_Paint_Ext(8, y, 0.2f, 0.2f, colour, text, 0, 0, 3, &cgs.limboFont2);
        y += 10;
    };
    line(va("Current amount of speakers in map: %i (inpvs: %i max in map: %i)",
            BG_NumScriptSpeakers(), ed.numSpeakersInPvs, MAX_SCRIPT_SPEAKERS));
    keysFor("dumpspeaker", keys, sizeof(keys));
    line(va("Create new speaker: %s", keys));
    keysFor("modifyspeaker", keys, sizeof(keys));
    line(va("Modify target speaker: %s", keys));
    if (ed.undoSpeakerIndex != -2)
    {
        keysFor("undospeaker", keys, sizeof(keys));
        line(va("Undo %s speaker: %s", ed.undoSpeakerIndex == -1 ? "remove" : "modify", keys));
    }
}

void drawEditorCrosshair(void)
{
    // The remainder keeps the sign of the setting, so -3 is shifted to 7. The index is then within
    // 0..9, the size of the crosshair table.
    int index = cg_drawCrosshair.integer % 10;
    if (index < 0)
        index += 10;
    float size = (float)cg_crosshairSize.integer;
    float x = (float)cg_crosshairX.integer, y = (float)cg_crosshairY.integer;
    float w = size, h = size;
    CG_AdjustFrom640(&x, &y, &w, &h);
    // Centring comes after the conversion from the 640-wide layout, because refdef.width and
    // height are compared with the converted size.
    x += (cg.refdef.width - w) * 0.5f;
    y += (cg.refdef.height - h) * 0.5f;
    trap_R_DrawStretchPic(x, y, w, h, 0, 0, 1, 1, speakerCrosshair[index]);
    if (cg.crosshairShaderAlt[index])
        trap_R_DrawStretchPic(x, y, w, h, 0, 0, 1, 1, cg.crosshairShaderAlt[index]);
}

// the pick ray through the cursor
void cursorRay(vec3_t dir)
{
    // The cursor's offset from the centre of the 640 by 480 screen, as a fraction of the half size
    // and scaled by the field of view. At a fov_x of 90 the right edge gives h = 1, a ray 45
    // degrees to the side. The minus for v is there because cursorY grows downward.
    float h = cg.refdef.fov_x / 90.0f * (cgs.cursorX - 320) / 320;
    float v = cg.refdef.fov_y / -90.0f * (cgs.cursorY - 240) / 240;
    // viewaxis[1] is left
    for (int i = 0; i < 3; i++)
        dir[i] =
            cg.refdef.viewaxis[0][i] - h * cg.refdef.viewaxis[1][i] + v * cg.refdef.viewaxis[2][i];
    // distanceFromLineSq needs a direction of unit length.
    VectorNormalize(dir);
}

// Takes the axis whose tip lies closest to the cursor ray, if it is within 16 units; otherwise
// activeAxis stays -1 and no drag begins.
void pickAxis(void)
{
    vec3_t dir;
    cursorRay(dir);
    int best = -1;
    float bestSq = kHandlePickSq;
    for (int axis = 0; axis < 3; axis++)
    {
        vec3_t tip;
        VectorCopy(ed.editSpeakerHandle.origin, tip);
        tip[axis] += kHandleLength;
        float d = distanceFromLineSq(tip, cg.refdef.vieworg, dir);
        if (d <= bestSq)
        {
            bestSq = d;
            best = axis;
        }
    }
    ed.editSpeakerHandle.activeAxis = best;
}

} // namespace

void CG_AddLineToScene(const vec3_t start, const vec3_t end, const vec4_t colour)
{
    refEntity_t re;
    std::memset(&re, 0, sizeof(re));
    re.reType = RT_RAIL_CORE;
    re.customShader = cgs.media.railCoreShader;
    // A beam entity is given by its two ends, with origin as one and oldorigin as the other.
    VectorCopy(start, re.origin);
    VectorCopy(end, re.oldorigin);
    for (int i = 0; i < 4; i++)
        re.shaderRGBA[i] = (byte)(colour[i] * 255);
    trap_R_AddRefEntityToScene(&re);
}

// Steps over index strings. In "no", "global", "nopvs" index 2 skips 3 and then 7 bytes. The list
// does not tell its length, so the caller must keep index below the number of entries.
const char* CG_GetStrFromStrArray(const char* list, int index)
{
    for (int i = 0; i < index && list; i++)
        list += std::strlen(list) + 1;
    return list ? list : "";
}

void CG_LoadScriptSpeakers(void)
{
    // Cleared before the name is tested, so a map whose name is not plain ends up with an empty
    // list instead of the previous map's speakers.
    BG_ClearScriptSpeakerPool();
    if (CG_IsPlainName(cgs.rawmapname))
        BG_LoadSpeakerScript(va("sound/maps/%s.sps", cgs.rawmapname));
    for (int i = 0; i < BG_NumScriptSpeakers(); i++)
    {
        bg_speaker_t* s = BG_GetScriptSpeaker(i);
        // The handles are not part of the script and are made anew from the filenames. A speaker
        // without one gets 0 and stays silent.
        s->noise = s->filename[0] ? trap_S_RegisterSound(s->filename, kfalse) : 0;
    }
}

void CG_AddScriptSpeakers(void)
{
    if (cg.editingSpeakers)
        renderScriptSpeakers();
    playSpeakers();
}

// Rewrites the whole script from the current list. Returns false, with a message, when the map
// name is not plain or the file cannot be opened.
kboolean CG_SaveSpeakersToScript(void)
{
    char path[MAX_QPATH + 16];
    bool allowed = CG_IsPlainName(cgs.rawmapname);
    Com_sprintf(path, sizeof(path), "sound/maps/%s.sps", allowed ? cgs.rawmapname : "");
    fileHandle_t f = 0;
    // The name test comes first so that no file is opened for a refused name.
    if (!allowed || trap_FS_FOpenFile(path, &f, FS_WRITE) < 0 || !f)
    {
        CG_Printf("^1ERROR: failed to save speakers to '%s'\n", path);
        return kfalse;
    }
    auto put = [&](const char* text) { trap_FS_Write(text, (int)std::strlen(text), f); };
    // The header ends without a newline because every speakerDef starts with one.
    put("speakerScript\n{");
    char line[96];
    for (int i = 0; i < BG_NumScriptSpeakers(); i++)
    {
        const bg_speaker_t* s = BG_GetScriptSpeaker(i);
        put("\n\tspeakerDef {\n");
        if (s->filename[0])
        {
            Com_sprintf(line, 96, "\t\tnoise \"%s\"\n", s->filename);
            put(line);
        }
        Com_sprintf(line, 96, "\t\torigin %.2f %.2f %.2f\n", s->origin[0], s->origin[1],
                    s->origin[2]);
        put(line);
        if (s->targetname[0])
        {
            Com_sprintf(line, 56, "\t\ttargetname \"%s\"\n", s->targetname);
            put(line);
        }
        Com_sprintf(line, 32, "\t\tlooped \"%s\"\n", loopWord(s->loop));
        put(line);
        Com_sprintf(line, 32, "\t\tbroadcast \"%s\"\n", broadcastWord(s->broadcast));
        put(line);
        const struct
        {
            const char* format;
            int value;
        } numbers[] = {{"\t\twait %i\n", s->wait},
                       {"\t\trandom %i\n", s->random},
                       {"\t\tvolume %i\n", s->volume},
                       {"\t\trange %i\n", s->range}};
        for (const auto& n : numbers)
        {
            // Zero values are left out of the script, as are an empty filename and targetname.
            if (!n.value)
                continue;
            Com_sprintf(line, 32, n.format, n.value);
            put(line);
        }
        put("\t}\n");
    }
    put("}\n");
    trap_FS_FCloseFile(f);
    CG_Printf("Saved %i speakers to '%s'\n", BG_NumScriptSpeakers(), path);
    return ktrue;
}

void CG_ActivateEditSoundMode(void)
{
    CG_Printf("Activating Speaker Edit mode.\n");
    cg.editingSpeakers = ktrue;
    resetEditor();
    // The shader handle doubles as the mark that the setup below has been done, so it runs on the
    // first activation and not again once the handle is nonzero.
    if (ed.speakerShader)
        return;
    ed.speakerShader = trap_R_RegisterShader("gfx/misc/speaker");
    ed.speakerShaderGrayScale = trap_R_RegisterShader("gfx/misc/speaker_gs");
    // The names end in a letter, from crosshaira for 0 to crosshairj for 9.
    for (int i = 0; i < 10; i++)
        speakerCrosshair[i] = trap_R_RegisterShader(va("gfx/2d/crosshair%c", 'a' + i));
    speakerEditorTxt.font = &cgs.limboFont2;
    BG_PanelButtonsSetup(speakerInfoButtons);
    BG_PanelButtonsSetup(speakerEditorButtons);
}

void CG_DeActivateEditSoundMode(void)
{
    CG_Printf("De-activating Speaker Edit mode.\n");
    cg.editingSpeakers = kfalse;
    // The close event is sent when a panel is really open, so this has to be tested before
    // resetEditor clears the flag.
    if (ed.editSpeakerActive)
        CG_EventHandling(CESTRA_EVENT_CLOSE_SPEAKEREDITOR, ktrue);
    resetEditor();
}

void CG_ModifyEditSpeaker(void)
{
    // Needs a target from renderScriptSpeakers. With the panel already open a second call would
    // replace the undo copy with half-edited values.
    if (!ed.editSpeaker || ed.editSpeakerActive)
        return;
    CG_EventHandling(CESTRA_EVENT_SPEAKEREDITOR, kfalse);
    ed.editSpeakerActive = ktrue;
    bg_speaker_t* s = ed.editSpeaker;
    // Copied before anything can be edited; Cancel, Delete and a later undo all rely on this copy.
    ed.undoSpeaker = *s;
    ed.undoSpeakerIndex = BG_GetIndexForSpeaker(s);
    VectorCopy(s->origin, ed.editSpeakerHandle.origin);
    K_strncpyz(ed.noiseEditBuffer, s->filename, sizeof(ed.noiseEditBuffer));
    K_strncpyz(ed.targetnameEditBuffer, s->targetname, sizeof(ed.targetnameEditBuffer));
    // Loads the current settings into the panel. The dropdowns store the enum value itself as the
    // chosen option.
    speakerEditorLoopedDropdown.data[1] = s->loop;
    speakerEditorBroadcastDropdown.data[1] = s->broadcast;
    setBox(ed.waitEditBuffer, sizeof(ed.waitEditBuffer), s->wait);
    setBox(ed.randomEditBuffer, sizeof(ed.randomEditBuffer), s->random);
    setBox(ed.volumeEditBuffer, sizeof(ed.volumeEditBuffer), s->volume);
    setBox(ed.rangeEditBuffer, sizeof(ed.rangeEditBuffer), s->range);
}

// Takes back one step: a deleted speaker is stored again, a modified one is overwritten with its
// copy. The script is then written so that file and list agree, and the -2 prevents a second undo
// of the same step.
void CG_UndoEditSpeaker(void)
{
    if (ed.undoSpeakerIndex == -2)
        return;
    const float* o = ed.undoSpeaker.origin;
    if (ed.undoSpeakerIndex == -1)
    {
        if (BG_SS_StoreSpeaker(&ed.undoSpeaker))
            CG_Printf("UNDO: restored deleted speaker at %.2f %.2f %.2f.\n", o[0], o[1], o[2]);
        else
            CG_Printf("^3UNDO: restoring deleted speaker failed, no storage memory for speaker\n");
    }
    else if (bg_speaker_t* s = BG_GetScriptSpeaker(ed.undoSpeakerIndex))
    {
        *s = ed.undoSpeaker;
        CG_Printf("UNDO: restoring modified settings of speaker at %.2f %.2f %.2f.\n", o[0], o[1],
                  o[2]);
    }
    CG_SaveSpeakersToScript();
    ed.undoSpeakerIndex = -2;
}

void CG_ToggleActiveOnScriptSpeaker(int index)
{
    if (bg_speaker_t* s = BG_GetScriptSpeaker(index))
        s->activated = s->activated ? kfalse : ktrue;
}

void CG_UnsetActiveOnScriptSpeaker(int index)
{
    if (bg_speaker_t* s = BG_GetScriptSpeaker(index))
        s->activated = kfalse;
}

// An active looped speaker plays until it is switched off again. One that is not looped plays
// once, after which playSpeakers clears the flag.
void CG_SetActiveOnScriptSpeaker(int index)
{
    if (bg_speaker_t* s = BG_GetScriptSpeaker(index))
        s->activated = ktrue;
}

void CG_SpeakerEditorDraw(void)
{
    if (!cg.editingSpeakers)
        return;
    CG_DisplayContextCursor();
    if (ed.editSpeakerActive)
    {
        BG_PanelButtonsRender(speakerEditorButtons);
        // Resets the colour left by the panel, so that the cursor, drawn last and so on top, is
        // not tinted.
        trap_R_SetColor(nullptr);
        CG_DrawPic(cgs.cursorX, cgs.cursorY, 32, 32, cgHudMedia.cursorIcon);
        return;
    }
    // With the panel closed the crosshair serves for aiming at a speaker, and the info box shows
    // up when one is targeted.
    drawHelpLines();
    drawEditorCrosshair();
    if (ed.editSpeaker)
        BG_PanelButtonsRender(speakerInfoButtons);
}

void CG_SpeakerEditor_KeyHandling(int key, kboolean down)
{
    CG_DisplayContextCursor();
    // The panel sees the key first. Only what it does not claim can close the editor or grab a
    // drag handle, so a click on a button never starts a drag.
    if (BG_PanelButtonsKeyEvent(key, down, speakerEditorButtons))
        return;
    if (key == kKeyEscape)
    {
        // The focus is dropped before the script is written and the panel closed. Escape keeps the
        // edits, unlike the Cancel button.
        BG_PanelButtons_SetFocusButton(nullptr);
        CG_SaveSpeakersToScript();
        closePanel();
        return;
    }
    if (key != K_MOUSE1)
        return;
    // Releasing the mouse ends the drag. A press picks an axis only when none is held.
    if (!down)
        ed.editSpeakerHandle.activeAxis = -1;
    else if (ed.editSpeakerHandle.activeAxis == -1)
        pickAxis();
}

void CG_SpeakerEditorMouseMove_Handling(int x, int y)
{
    if (!cg.editingSpeakers || !ed.editSpeakerActive || !ed.editSpeaker)
        return;
    int axis = ed.editSpeakerHandle.activeAxis;
    // Without a held axis the mouse just moves the cursor.
    if (axis < 0 || axis > 2)
        return;
    float* origin = ed.editSpeaker->origin;
    if (axis == 2)
        origin[2] -= y;
    else if (cgs.cursorX - x >= 320)
        origin[axis] += x;
    else
        origin[axis] -= x;
    // Takes the movement back out of the cursor, which therefore stays in place while the speaker
    // moves instead.
    cgs.cursorX -= x;
    cgs.cursorY -= y;
    // The handles, and the view that is turned toward them, follow the speaker's new position.
    VectorCopy(origin, ed.editSpeakerHandle.origin);
}

// While the panel is open the view is turned to face the handle's origin, so the edited speaker
// stays in the centre even when it is moved.
void CG_SetViewanglesForSpeakerEditor(void)
{
    if (!ed.editSpeakerActive)
        return;
    vec3_t dir;
    VectorSubtract(ed.editSpeakerHandle.origin, cg.refdef.vieworg, dir);
    vectoangles(dir, cg.refdefViewAngles);
}
