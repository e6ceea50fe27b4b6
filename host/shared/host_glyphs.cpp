// FreeType glyphs of the DejaVu fonts (see host_glyphs.h).
#include "host_glyphs.h"

#include <cctype>
#include <map>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{

// Tried in this order for each face; the first directory whose file opens wins. Each entry ends in
// a slash because the file name is appended directly.
const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/"};
// Indexed by hostFontStyle_t, so the order must follow that enum.
const char* const kFontFiles[HOST_FONT_STYLES] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                                  "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};

// one library and the faces opened so far; a face that failed to open stays null
struct Faces
{
    // Guards all the members below. face() does not take it, so its callers must already hold it.
    std::mutex lock;
    FT_Library library = nullptr;
    bool started = false;
    FT_Face faces[HOST_FONT_STYLES] = {};
    bool tried[HOST_FONT_STYLES] = {};
    // Keyed by style and character code. Only successful renders are stored, so a failed one is
    // attempted again on the next call.
    std::map<std::pair<int, int>, HostGlyph> cache;

    // Faces are closed first, because FT_Done_FreeType also destroys the faces of its library and
    // closing one afterwards would touch freed memory.
    ~Faces()
    {
        for (FT_Face face : faces)
            if (face)
                FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    FT_Face face(hostFontStyle_t style)
    {
        if (!started)
        {
            started = true;
            if (FT_Init_FreeType(&library) != 0)
                library = nullptr;
        }
        if (!library || style < 0 || style >= HOST_FONT_STYLES)
            return nullptr;
        if (!tried[style])
        {
            // Set before the search, so a missing font file is looked for once and later calls get
            // the null face at once.
            tried[style] = true;
            for (const char* dir : kFontDirs)
            {
                std::string path = std::string(dir) + kFontFiles[style];
                FT_Face opened = nullptr;
                if (FT_New_Face(library, path.c_str(), 0, &opened) == 0)
                {
                    FT_Set_Pixel_Sizes(opened, 0, kGlyphPixels);
                    faces[style] = opened;
                    break;
                }
            }
        }
        return faces[style];
    }
};

Faces& faces()
{
    static Faces all;
    return all;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

hostFontStyle_t HostFontStyleFor(const std::string& fontName)
{
    std::string name;
    for (unsigned char c : fontName)
        name += static_cast<char>(std::tolower(c));
    bool mono = contains(name, "cour") || contains(name, "mono") || contains(name, "console");
    bool bold = contains(name, "bd") || contains(name, "blk") || contains(name, "bold") ||
                contains(name, "black");
    if (mono)
        return bold ? HOST_FONT_MONO_BOLD : HOST_FONT_MONO;
    return bold ? HOST_FONT_SANS_BOLD : HOST_FONT_SANS;
}

bool HostRenderGlyph(hostFontStyle_t style, int character, HostGlyph& out)
{
    Faces& all = faces();
    std::lock_guard<std::mutex> hold(all.lock);
    auto key = std::make_pair(static_cast<int>(style), character);
    auto cached = all.cache.find(key);
    if (cached != all.cache.end())
    {
        out = cached->second;
        return true;
    }
    FT_Face face = all.face(style);
    // Latin-1 codes equal the first 256 Unicode code points, so the number goes to FT_Load_Char
    // untranslated.
    if (!face || character < 0 || character > 255)
        return false;
    if (FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_RENDER) != 0)
        return false;
    // The slot belongs to the face and the next load overwrites it, hence the copy into a
    // HostGlyph.
    FT_GlyphSlot slot = face->glyph;
    HostGlyph glyph;
    glyph.left = static_cast<float>(slot->bitmap_left);
    glyph.top = static_cast<float>(slot->bitmap_top);
    // FreeType counts advances in 1/64 pixel: 640 becomes 10 pixels.
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A space has no bitmap; its image stays empty but its advance is still kept and cached.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0)
    {
        glyph.image.resize(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
        for (int y = 0; y < glyph.image.height; y++)
        {
            // Rows lie pitch bytes apart, which can be more than the width.
            const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
            for (int x = 0; x < glyph.image.width; x++)
            {
                uint8_t* p = glyph.image.pixel(x, y);
                p[0] = p[1] = p[2] = 255;
                p[3] = row[x];
            }
        }
    }
    all.cache[key] = glyph;
    out = glyph;
    return true;
}

float HostFontAscent(hostFontStyle_t style)
{
    Faces& all = faces();
    std::lock_guard<std::mutex> hold(all.lock);
    FT_Face face = all.face(style);
    // Without a face the ascent is estimated, 64 * 0.76 = 48.64 pixels, so text can still be laid
    // out.
    if (!face)
        return kGlyphPixels * 0.76f;
    return static_cast<float>(face->size->metrics.ascender) / 64.0f;
}
