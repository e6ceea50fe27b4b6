/*
 * Reads the client's display context and hands parts of it to tests as names, numbers and small
 * structs. The functions that use the context fetch it anew on each call, so they report its state
 * at that moment. They do not check the pointer, so the context must exist before they are called.
 * The slot check walks the start of the record as a row of equally sized function pointers, a
 * layout the compile-time asserts below hold in place. The readable scale needs no context: it is
 * worked out from a font record built by hand.
 */
#include "display_context_probe.h"

#include <cstring>

#include "ui_shared.h"

namespace
{
// the 69 callback slots of the record, in order
const char* const slotNames[] = {"registerShaderNoMip",
                                 "setColor",
                                 "drawHandlePic",
                                 "drawStretchPic",
                                 "drawText",
                                 "drawTextExt",
                                 "textWidth",
                                 "textWidthExt",
                                 "multiLineTextWidth",
                                 "textHeight",
                                 "textHeightExt",
                                 "multiLineTextHeight",
                                 "textFont",
                                 "registerModel",
                                 "modelBounds",
                                 "fillRect",
                                 "drawRect",
                                 "drawSides",
                                 "drawTopBottom",
                                 "clearScene",
                                 "addRefEntityToScene",
                                 "renderScene",
                                 "registerFont",
                                 "ownerDrawItem",
                                 "getValue",
                                 "ownerDrawVisible",
                                 "runScript",
                                 "getTeamColor",
                                 "getCVarString",
                                 "getCVarValue",
                                 "setCVar",
                                 "drawTextWithCursor",
                                 "setOverstrikeMode",
                                 "getOverstrikeMode",
                                 "startLocalSound",
                                 "ownerDrawHandleKey",
                                 "feederCount",
                                 "feederItemText",
                                 "fileText",
                                 "feederItemImage",
                                 "feederSelection",
                                 "feederSelectionClick",
                                 "feederAddItem",
                                 "translateString",
                                 "checkAutoUpdate",
                                 "getAutoUpdate",
                                 "keynumToStringBuf",
                                 "getBindingBuf",
                                 "getKeysForBinding",
                                 "keyIsDown",
                                 "setBinding",
                                 "executeText",
                                 "Error",
                                 "Print",
                                 "Pause",
                                 "ownerDrawWidth",
                                 "registerSound",
                                 "startBackgroundTrack",
                                 "stopBackgroundTrack",
                                 "playCinematic",
                                 "stopCinematic",
                                 "drawCinematic",
                                 "runCinematicFrame",
                                 "descriptionForCampaign",
                                 "nameForCampaign",
                                 "add2dPolys",
                                 "updateScreen",
                                 "getHunkData",
                                 "getConfigString"};
// Ties the table to the loop bound in DisplayContextEmptySlots, which indexes it with 0 to 68.
static_assert(sizeof(slotNames) / sizeof(slotNames[0]) == 69, "69 callback slots");
// With 8-byte pointers yscale must start at byte 552. A callback added or removed before it breaks
// the build here, but two callbacks that change places do not, so the order of the names has to be
// kept by hand.
static_assert(offsetof(displayContextDef_t, yscale) == 69 * sizeof(void (*)(void)),
              "the callbacks come first");
} // namespace

// Returns an empty list when all slots are filled. A slot is only compared with null and never
// called, so a wrong function in a slot goes unnoticed.
std::vector<std::string> DisplayContextEmptySlots(void)
{
    std::vector<std::string> empty;
    const displayContextDef_t* dc = Display_GetContext();
    for (int i = 0; i < 69; i++)
    {
        void (*slot)(void);
        // The slots have different function types, so the pointer's bytes are copied out instead
        // of being read through one common type. Slot 2, drawHandlePic, lies at byte 16 when
        // pointers take 8 bytes.
        std::memcpy(&slot, reinterpret_cast<const char*>(dc) + i * sizeof(slot), sizeof(slot));
        if (!slot)
            empty.push_back(slotNames[i]);
    }
    return empty;
}

// The values are placed by position, so their order must follow the fields of
// DisplayContextScreen.
DisplayContextScreen DisplayContextScreenOf(void)
{
    const displayContextDef_t* dc = Display_GetContext();
    return {dc->glconfig.vidWidth, dc->glconfig.vidHeight, dc->xscale, dc->yscale};
}

// Every glyph but H stays zero, so the result can depend only on the requested scale, the rise of
// H and the glyph scale.
float DisplayContextReadableScale(float scale, int capTop, float glyphScale)
{
    static fontInfo_t font;
    // The record is static and keeps its contents between calls, so it is cleared before each use.
    std::memset(&font, 0, sizeof(font));
    font.glyphs[(unsigned char)'H'].top = capTop;
    font.glyphScale = glyphScale;
    return VKR_ModernReadableScale(scale, &font);
}

void DisplayContextStretchPic(float x, float y, float w, float h, int shader)
{
    // The texture coordinates run from 0,0 to 1,1, which draws the whole picture. The slot is
    // called without a null test, so it must be filled first.
    Display_GetContext()->drawStretchPic(x, y, w, h, 0, 0, 1, 1, shader);
}

DisplayContextPoint DisplayContextCursor(void)
{
    const displayContextDef_t* dc = Display_GetContext();
    return {dc->cursorx, dc->cursory};
}

int DisplayContextRealTime(void)
{
    return Display_GetContext()->realTime;
}
