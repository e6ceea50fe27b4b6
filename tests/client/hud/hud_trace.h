// Reading the renderer's record: the text that glyphs painted, for the HUD tests that look
// at what reached the screen.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "hud_host.h"

namespace hudtest
{

// the characters of the glyphs painted, in order (a shadowed text shows each one twice)
inline std::string GlyphText(const std::vector<HostRenderCall>& calls, HostRenderer& renderer)
{
    std::string out;
    for (const HostRenderCall& c : calls)
    {
        if (c.op != HOST_RENDER_STRETCH_PIC)
            continue;
        std::string name = renderer.shaderName(c.handle);
        size_t us = name.rfind('_');
        if (name.rfind("fonts/", 0) == 0 && us != std::string::npos)
            out += (char)std::atoi(name.c_str() + us + 1);
    }
    return out;
}

// each character twice, as a shadowed text paints it
inline std::string Shadowed(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        out += c;
        out += c;
    }
    return out;
}

} // namespace hudtest
