// The 69 callback slots of the menu framework's display context, in the framework's order,
// the slots of the other service tables a module hands the framework, and the names of
// those a module's start-up left empty (include the framework's header first).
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

// the module's answers to the conditional scripts' tests
#define KVR_MODULE_SERVICE_SLOTS(X) X(serverSortKey) X(replaySelection) X(videoMode)

// the client's HUD viewport hooks
#define KVR_CLIENT_VIEWPORT_SLOTS(X) X(menuViewportActive) X(hudViewportAdjust)

#define KVR_NOTE_EMPTY_SLOT(slot)                                                                  \
    if (!table.slot)                                                                               \
        empty.push_back(#slot);

inline std::vector<std::string> DisplaySlotsLeftEmpty(const displayContextDef_t& table)
{
    std::vector<std::string> empty;
    KVR_DISPLAY_SLOTS(KVR_NOTE_EMPTY_SLOT)
    return empty;
}

// the services of the conditional scripts
inline std::vector<std::string> ServiceSlotsLeftEmpty(const uiFrameworkModuleServices_t& table)
{
    std::vector<std::string> empty;
    KVR_MODULE_SERVICE_SLOTS(KVR_NOTE_EMPTY_SLOT)
    return empty;
}

inline std::vector<std::string> ServiceSlotsLeftEmpty(const vkrClientViewportServices_t& table)
{
    std::vector<std::string> empty;
    KVR_CLIENT_VIEWPORT_SLOTS(KVR_NOTE_EMPTY_SLOT)
    return empty;
}

#undef KVR_NOTE_EMPTY_SLOT
