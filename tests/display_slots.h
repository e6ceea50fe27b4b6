// The 69 callback slots of the menu framework's display context, in the framework's order,
// and the names of those a module's start-up left empty (include the framework's header
// first).
#pragma once

#include <string>
#include <vector>

#define KVR_DISPLAY_SLOTS(X) \
    X(registerShaderNoMip) X(setColor) X(drawHandlePic) X(drawStretchPic) X(drawText) \
    X(drawTextExt) X(textWidth) X(textWidthExt) X(multiLineTextWidth) X(textHeight) \
    X(textHeightExt) X(multiLineTextHeight) X(textFont) X(registerModel) X(modelBounds) \
    X(fillRect) X(drawRect) X(drawSides) X(drawTopBottom) X(clearScene) X(addRefEntityToScene) \
    X(renderScene) X(registerFont) X(ownerDrawItem) X(getValue) X(ownerDrawVisible) \
    X(runScript) X(getTeamColor) X(getCVarString) X(getCVarValue) X(setCVar) \
    X(drawTextWithCursor) X(setOverstrikeMode) X(getOverstrikeMode) X(startLocalSound) \
    X(ownerDrawHandleKey) X(feederCount) X(feederItemText) X(fileText) X(feederItemImage) \
    X(feederSelection) X(feederSelectionClick) X(feederAddItem) X(translateString) \
    X(checkAutoUpdate) X(getAutoUpdate) X(keynumToStringBuf) X(getBindingBuf) \
    X(getKeysForBinding) X(keyIsDown) X(setBinding) X(executeText) X(Error) X(Print) X(Pause) \
    X(ownerDrawWidth) X(registerSound) X(startBackgroundTrack) X(stopBackgroundTrack) \
    X(playCinematic) X(stopCinematic) X(drawCinematic) X(runCinematicFrame) \
    X(descriptionForCampaign) X(nameForCampaign) X(add2dPolys) X(updateScreen) X(getHunkData) \
    X(getConfigString)

inline std::vector<std::string> DisplaySlotsLeftEmpty(const displayContextDef_t& dc)
{
    std::vector<std::string> empty;
#define KVR_NOTE_EMPTY_SLOT(slot)                                                                  \
    if (!dc.slot)                                                                                  \
        empty.push_back(#slot);
    KVR_DISPLAY_SLOTS(KVR_NOTE_EMPTY_SLOT)
#undef KVR_NOTE_EMPTY_SLOT
    return empty;
}
