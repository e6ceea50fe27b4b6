// Glyph pictures of the stand-in host: characters of the DejaVu fonts (Debian's
// fonts-dejavu-core) rendered through FreeType, for the fonts the modules register and for
// the host's own text.
#pragma once

#include <string>

#include "host_png.h"

enum hostFontStyle_t
{
    HOST_FONT_SANS,
    HOST_FONT_SANS_BOLD,
    HOST_FONT_MONO,
    HOST_FONT_MONO_BOLD,
    HOST_FONT_STYLES
};

// Glyphs are rendered kGlyphPixels high per em; metrics are in those pixels.
struct HostGlyph
{
    HostImage image;   // white, coverage in alpha; empty for blank characters
    float left = 0;    // from the pen to the picture's left edge
    float top = 0;     // from the baseline up to the picture's top edge
    float advance = 0; // pen movement
};

const int kGlyphPixels = 64;

// The DejaVu face a registered font name stands for ("courbd" a bold mono, "ariblk" a bold sans).
hostFontStyle_t HostFontStyleFor(const std::string& fontName);

// One character (Latin-1) of a face; false when the font file or FreeType is not there.
bool HostRenderGlyph(hostFontStyle_t style, int character, HostGlyph& out);

// The face's ascent above the baseline, in glyph pixels.
float HostFontAscent(hostFontStyle_t style);
