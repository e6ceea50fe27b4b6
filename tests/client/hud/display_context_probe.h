// A look into the client's display context from the framework's side, in plain types (the
// framework's records clash with the client's in one file).
#pragma once

#include <string>
#include <vector>

// the names of the context's empty callback slots, in the record's order
std::vector<std::string> DisplayContextEmptySlots(void);
struct DisplayContextScreen
{
    int vidWidth, vidHeight;
    float xscale, yscale;
};
DisplayContextScreen DisplayContextScreenOf(void);
// the modern layer's readable scale for a font whose capital H rises capTop over the baseline
float DisplayContextReadableScale(float scale, int capTop, float glyphScale);
// the context's stretched-picture slot
void DisplayContextStretchPic(float x, float y, float w, float h, int shader);
// the context's cursor, where the panels hit-test
struct DisplayContextPoint
{
    int x, y;
};
DisplayContextPoint DisplayContextCursor(void);
// the context's real time, which the menu framework's fades and blinks read
int DisplayContextRealTime(void);
