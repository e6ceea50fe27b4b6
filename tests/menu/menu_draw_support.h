// The menu module's drawing and feeder slots of the display context, as the test plays
// them: text is measured from the host's font records and drawn glyph by glyph through the
// host's picture call, so the recorder sees (and can paint) every character.
#pragma once

#include <string>
#include <vector>

#include "host_menu.h"
#include "ui_shared.h"

// fills the drawing, text, feeder and owner-draw slots and registers the fonts and the
// widget pictures (after MenuTest_FillDisplayContext)
void MenuTest_FillDrawing(displayContextDef_t* dc);

// the rows a feeder serves; text cells are "row text" or "col0|col1|..."
std::vector<std::string>& MenuTest_FeederRows(int feeder);
void MenuTest_ClearFeeders();
// feeder clicks the framework reported, as "feeder:cursorPos"
std::vector<std::string>& MenuTest_FeederClicks();

// every text the framework drew through the context, in order
struct DrawnText
{
    float x, y, scale;
    std::string text;
    float color[4];
};
std::vector<DrawnText>& MenuTest_DrawnTexts();

// the width the stand-in text measure gives (glyph advance x glyph scale x scale, whole units)
int MenuTest_TextWidth(const char* text, float scale);

// one readable line per call of the current frame
std::string MenuTest_FrameTrace(HostMenu& host);
