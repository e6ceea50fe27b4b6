// Renderer recorder of the stand-in host (see host_renderer.h).
#include "host_renderer.h"

#include "host_console_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host_files.h"
#include "host_geometry.h"
#include "host_glyphs.h"
#include "host_pose.h"

namespace
{

// The negated test sends NaN to 0 as well, so the cast sees only values between 0 and 1. Adding
// 0.5 rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t toByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// source-over blend of one colour (components 0..1) into a pixel
void blend(HostImage& image, int x, int y, const float rgba[4])
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    float a = rgba[3] < 0.0f ? 0.0f : (rgba[3] > 1.0f ? 1.0f : rgba[3]);
    uint8_t* p = image.pixel(x, y);
    for (int i = 0; i < 3; i++)
        p[i] = toByte(rgba[i] * a + (p[i] / 255.0f) * (1.0f - a));
    // The target's own alpha takes no part in the formula above, so the pixel is simply kept
    // opaque.
    p[3] = 255;
}

// whole pixels covered by [from, from + size), clipped to [0, limit)
void pixelSpan(float from, float size, int limit, int& first, int& end)
{
    // Both edges are rounded the same way, so rectangles that share an edge neither overlap nor
    // leave a gap: from 1.4 with size 2.2 covers pixels 1 to 3, and a neighbour starting at 3.6
    // begins at pixel 4.
    double a = std::floor(static_cast<double>(from) + 0.5);
    double b = std::floor(static_cast<double>(from) + static_cast<double>(size) + 0.5);
    // The negated comparisons also catch NaN, which becomes 0 for the start and the limit for the
    // end. An end left of the image stays negative here, fails b > a below and gives an empty
    // span, so both int casts stay in range.
    if (!(a > 0.0))
        a = 0.0;
    if (a > limit)
        a = limit;
    if (!(b < limit))
        b = limit;
    first = static_cast<int>(a);
    end = b > a ? static_cast<int>(b) : first;
}

const char* opName(hostRenderOp_t op)
{
    // Indexed directly by the operation's value, so the order must match hostRenderOp_t, and a new
    // operation needs its name at the same position.
    static const char* const names[] = {"ClearScene",      "AddRefEntity",   "AddPolys",
                                        "AddLight",        "AddCorona",      "RenderScene",
                                        "SetColor",        "DrawStretchPic", "DrawRotatedPic",
                                        "DrawGradientPic", "DrawText",       "Other"};
    return names[op];
}

} // namespace

HostRenderer::HostRenderer() {}

HostRenderer::~HostRenderer() {}

void HostRenderer::setScreenSize(int width, int height)
{
    // At least one pixel each way, so that paintFrame2D has an image to fill even for a zero or
    // negative size.
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
}

// Handles count from 1, which leaves 0 free for "no such thing": the first name stored at names[0]
// gets handle 1. A known name gets its old handle back. Names in missing_ are refused before the
// lookup, so they yield 0 even if they were registered earlier.
int HostRenderer::registerIn(NameTable& table, const std::string& name)
{
    if (name.empty() || missing_.count(name))
        return 0;
    auto found = table.handles.find(name);
    if (found != table.handles.end())
        return found->second;
    table.names.push_back(name);
    int handle = static_cast<int>(table.names.size());
    table.handles[name] = handle;
    return handle;
}

// The reverse of registerIn: handle n is names[n - 1], and 0 or a handle beyond the table gives an
// empty name, which the loaders take as nothing to load.
std::string HostRenderer::nameIn(const NameTable& table, int handle)
{
    if (handle < 1 || handle > static_cast<int>(table.names.size()))
        return "";
    return table.names[handle - 1];
}

int HostRenderer::registerShader(const std::string& name)
{
    return registerIn(shaders_, name);
}
int HostRenderer::registerModel(const std::string& name)
{
    return registerIn(models_, name);
}
int HostRenderer::registerSkin(const std::string& name)
{
    return registerIn(skins_, name);
}
std::string HostRenderer::shaderName(int handle) const
{
    return nameIn(shaders_, handle);
}
std::string HostRenderer::modelName(int handle) const
{
    return nameIn(models_, handle);
}
std::string HostRenderer::skinName(int handle) const
{
    return nameIn(skins_, handle);
}

// The recording methods end here, so calls_ holds the operations in the order they were made, and
// painting later replays that order. The overloads that keep full scene data change calls_.back()
// right after this, so push must append exactly one call.
void HostRenderer::push(const HostRenderCall& call)
{
    calls_.push_back(call);
}

// Only marks where the frame starts; older calls stay in the log until clearCalls. The painters
// walk from this index, except that paintScene may look further back for what was added to its
// scene.
void HostRenderer::beginFrame()
{
    frameStart_ = calls_.size();
}

void HostRenderer::clearCalls()
{
    // The four lists must be emptied together, because the scene member of a call is an index into
    // entities_, polys_ or views_. Registered names and cached pictures and models are kept, so
    // handles stay valid.
    calls_.clear();
    entities_.clear();
    polys_.clear();
    views_.clear();
    frameStart_ = 0;
}

std::vector<HostRenderCall> HostRenderer::frameCalls() const
{
    return std::vector<HostRenderCall>(calls_.begin() + static_cast<long>(frameStart_),
                                       calls_.end());
}

int HostRenderer::scenesThisFrame() const
{
    int scenes = 0;
    for (size_t i = frameStart_; i < calls_.size(); i++)
        scenes += calls_[i].op == HOST_RENDER_SCENE;
    return scenes;
}

void HostRenderer::clearScene()
{
    HostRenderCall call;
    call.op = HOST_RENDER_CLEAR_SCENE;
    push(call);
}

// This form logs the values but does not set the call's scene index. paintScene draws an entity
// only when that index is there, which the overload taking a HostSceneEntity provides.
void HostRenderer::addEntity(int model, const float origin[3], int skin, int customShader,
                             int reType, int entityNum)
{
    HostRenderCall call;
    call.op = HOST_RENDER_ADD_ENTITY;
    call.handle = model;
    for (int i = 0; i < 3; i++)
        call.v[i] = origin[i];
    call.ints[0] = skin;
    call.ints[1] = customShader;
    call.ints[2] = reType;
    call.ints[3] = entityNum;
    push(call);
}

void HostRenderer::addEntity(const HostSceneEntity& entity)
{
    addEntity(entity.model, entity.origin, entity.skin, entity.customShader, entity.reType,
              entity.entityNum);
    // Taken before the push_back, so the size is the position the entity is about to get. With two
    // entities stored, the new one is number 2.
    calls_.back().scene = static_cast<int>(entities_.size());
    entities_.push_back(entity);
}

void HostRenderer::addPolys(int shader, const HostSceneVertex* verts, int vertsPerPoly, int polys)
{
    // The call is logged before the geometry is checked, so one with null or degenerate vertices
    // still shows in the log, though without a scene index it is not painted.
    addPolys(shader, vertsPerPoly, polys);
    if (!verts || vertsPerPoly < 3 || polys < 1)
        return;
    // Index of the first polygon of this call. The others follow it without gaps, and paintScene
    // relies on that when it reads scene + p for each p below ints[1].
    calls_.back().scene = static_cast<int>(polys_.size());
    for (int p = 0; p < polys; p++)
    {
        HostScenePoly poly;
        poly.shader = shader;
        // verts is one flat array with the polygons back to back: with 4 vertices each, polygon 1
        // copies vertices 4 to 7.
        poly.verts.assign(verts + static_cast<long>(p) * vertsPerPoly,
                          verts + static_cast<long>(p + 1) * vertsPerPoly);
        polys_.push_back(poly);
    }
}

void HostRenderer::addPolys(int shader, int vertsPerPoly, int polys)
{
    HostRenderCall call;
    call.op = HOST_RENDER_ADD_POLY;
    call.handle = shader;
    call.ints[0] = vertsPerPoly;
    call.ints[1] = polys;
    push(call);
}

void HostRenderer::addLight(const float origin[3], float radius, float intensity, float r, float g,
                            float b)
{
    HostRenderCall call;
    call.op = HOST_RENDER_ADD_LIGHT;
    const float values[8] = {origin[0], origin[1], origin[2], radius, intensity, r, g, b};
    for (int i = 0; i < 8; i++)
        call.v[i] = values[i];
    push(call);
}

void HostRenderer::addCorona(const float origin[3], float r, float g, float b, float scale)
{
    HostRenderCall call;
    call.op = HOST_RENDER_ADD_CORONA;
    // The order in v differs from addLight: here the colour starts at v[3] and the scale is v[6],
    // while a light has radius and intensity at v[3] and v[4] and its colour from v[5].
    const float values[7] = {origin[0], origin[1], origin[2], r, g, b, scale};
    for (int i = 0; i < 7; i++)
        call.v[i] = values[i];
    push(call);
}

void HostRenderer::renderScene(int x, int y, int w, int h, float fovX, float fovY,
                               const float vieworg[3], int time, int rdflags)
{
    HostRenderCall call;
    call.op = HOST_RENDER_SCENE;
    // paintScene rebuilds a view from these same positions when a scene was recorded without a
    // HostSceneView, so both places must change together.
    const float values[9] = {static_cast<float>(x),
                             static_cast<float>(y),
                             static_cast<float>(w),
                             static_cast<float>(h),
                             fovX,
                             fovY,
                             vieworg[0],
                             vieworg[1],
                             vieworg[2]};
    for (int i = 0; i < 9; i++)
        call.v[i] = values[i];
    call.ints[0] = time;
    call.ints[1] = rdflags;
    push(call);
}

void HostRenderer::renderScene(const HostSceneView& view)
{
    // The log line gets whole screen numbers, while the view stored below keeps its exact values
    // and axis; painting uses the stored one.
    renderScene(HostScreenIndex(view.x), HostScreenIndex(view.y), HostScreenIndex(view.width),
                HostScreenIndex(view.height), view.fovX, view.fovY, view.origin, view.time,
                view.rdflags);
    calls_.back().scene = static_cast<int>(views_.size());
    views_.push_back(view);
}

void HostRenderer::setColor(const float* rgba)
{
    HostRenderCall call;
    call.op = HOST_RENDER_SET_COLOR;
    // Null resets to opaque white, as the painters see it in v; ints[0] remembers whether a colour
    // was really given.
    for (int i = 0; i < 4; i++)
        call.v[i] = rgba ? rgba[i] : 1.0f;
    call.ints[0] = rgba ? 1 : 0;
    push(call);
}

namespace
{

// The three picture operations share v[0] to v[7] for rectangle and texture coordinates. What lies
// from v[8] on depends on op: the angle for a rotated picture, four colour components for a
// gradient, so a reader has to look at op first.
HostRenderCall pictureCall(hostRenderOp_t op, float x, float y, float w, float h, float s1,
                           float t1, float s2, float t2, int shader)
{
    HostRenderCall call;
    call.op = op;
    call.handle = shader;
    const float values[8] = {x, y, w, h, s1, t1, s2, t2};
    for (int i = 0; i < 8; i++)
        call.v[i] = values[i];
    return call;
}

} // namespace

void HostRenderer::drawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2,
                                  float t2, int shader)
{
    push(pictureCall(HOST_RENDER_STRETCH_PIC, x, y, w, h, s1, t1, s2, t2, shader));
}

void HostRenderer::drawRotatedPic(float x, float y, float w, float h, float s1, float t1, float s2,
                                  float t2, int shader, float angle)
{
    HostRenderCall call = pictureCall(HOST_RENDER_ROTATED_PIC, x, y, w, h, s1, t1, s2, t2, shader);
    call.v[8] = angle;
    push(call);
}

void HostRenderer::drawGradientPic(float x, float y, float w, float h, float s1, float t1, float s2,
                                   float t2, int shader, const float* gradientColor,
                                   int gradientType)
{
    HostRenderCall call = pictureCall(HOST_RENDER_GRADIENT_PIC, x, y, w, h, s1, t1, s2, t2, shader);
    for (int i = 0; i < 4; i++)
        call.v[8 + i] = gradientColor ? gradientColor[i] : 1.0f;
    call.ints[0] = gradientType;
    push(call);
}

void HostRenderer::drawText(float x, float y, float charHeight, const std::string& text)
{
    HostRenderCall call;
    call.op = HOST_RENDER_TEXT;
    call.v[0] = x;
    call.v[1] = y;
    call.v[2] = charHeight;
    call.text = text;
    push(call);
}

void HostRenderer::note(const std::string& name, int handle)
{
    HostRenderCall call;
    call.op = HOST_RENDER_OTHER;
    call.handle = handle;
    call.text = name;
    push(call);
}

using namespace hostpose;

namespace
{

const float kWorldColor[4] = {0.78f, 0.76f, 0.72f, 1.0f};
const float kSkyColor[4] = {0.32f, 0.40f, 0.52f, 1.0f};
const float kBodyColor[4] = {0.42f, 0.50f, 0.33f, 1.0f};
const float kHeadColor[4] = {0.80f, 0.66f, 0.52f, 1.0f};
const float kModelColor[4] = {0.60f, 0.60f, 0.66f, 1.0f};
const float kMissingModelColor[4] = {0.90f, 0.20f, 0.90f, 1.0f};
const float kMissingModelHalf = 4.0f; // a model without a file: a box of 8 units

bool endsWith(const std::string& text, const char* tail)
{
    size_t n = std::strlen(tail);
    // The length is tested first because text.size() - n would wrap around for a text shorter than
    // the tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// the built-in pictures every renderer has
bool builtInWhite(const std::string& name)
{
    return name == "white" || name == "*white" || name == "$whiteimage";
}

// the checker of a missing picture at texture coordinates s, t: magenta and near-black
void checkerTexel(float s, float t, float out[4])
{
    // Eight squares per texture unit each way, coloured by the parity of column plus row. At s =
    // 0.2, t = 0 the column is floor(1.6) = 1 and the row 0, so the square is magenta. Coordinates
    // beyond 1 just continue the pattern.
    bool odd =
        ((HostScreenIndex(std::floor(s * 8.0)) + HostScreenIndex(std::floor(t * 8.0))) & 1) != 0;
    out[0] = odd ? 1.0f : 0.08f;
    out[1] = odd ? 0.0f : 0.08f;
    out[2] = odd ? 1.0f : 0.08f;
    out[3] = 1.0f;
}

// bilinear sample; coordinates repeat where `wrap`, else stop at the edges
void sampleTexel(const HostImage& image, float s, float t, bool wrap, float out[4])
{
    // Texel centres lie at half positions, hence the 0.5. In a picture 4 wide, s = 0.5 gives fx =
    // 1.5, so x0 = 1 and ax = 0.5: an even mix of texels 1 and 2.
    float fx = s * image.width - 0.5f, fy = t * image.height - 0.5f;
    int x0 = HostScreenIndex(std::floor(fx)), y0 = HostScreenIndex(std::floor(fy));
    float ax = fx - x0, ay = fy - y0;
    for (int c = 0; c < 4; c++)
        out[c] = 0;
    for (int k = 0; k < 4; k++)
    {
        // Bit 0 of k selects the right neighbour and bit 1 the lower one; the weight below uses
        // the same bits, and the four weights add up to 1.
        int x = x0 + (k & 1), y = y0 + (k >> 1);
        if (wrap)
        {
            // In C++ the remainder keeps the sign of the dividend, so the width is added and the
            // remainder taken again: with width 4, x = -1 gives -1, then 3, the last column.
            x = ((x % image.width) + image.width) % image.width;
            y = ((y % image.height) + image.height) % image.height;
        }
        else
        {
            x = x < 0 ? 0 : (x >= image.width ? image.width - 1 : x);
            y = y < 0 ? 0 : (y >= image.height ? image.height - 1 : y);
        }
        float w = ((k & 1) ? ax : 1 - ax) * ((k >> 1) ? ay : 1 - ay);
        const uint8_t* p = image.pixel(x, y);
        for (int c = 0; c < 4; c++)
            out[c] += w * p[c] / 255.0f;
    }
}

// one picture stretched over a screen rectangle, tinted; null draws the checker
void drawImage(HostImage& target, const HostImage* picture, float x, float y, float w, float h,
               float s1, float t1, float s2, float t2, const float top[4], const float bottom[4])
{
    // Written as negated tests so that a NaN size is refused along with zero and negative ones,
    // before anything is divided by it.
    if (!(w > 0) || !(h > 0))
        return;
    int x0, x1, y0, y1;
    pixelSpan(x, w, target.width, x0, x1);
    pixelSpan(y, h, target.height, y0, y1);
    // Repeating is used only when a coordinate leaves 0..1. A picture drawn once stops at its
    // edges instead, since the filter would otherwise mix the opposite edge into its border
    // pixels.
    bool wrap = std::fmin(s1, s2) < 0 || std::fmax(s1, s2) > 1 || std::fmin(t1, t2) < 0 ||
                std::fmax(t1, t2) > 1;
    for (int py = y0; py < y1; py++)
    {
        // Everything is evaluated at the pixel's centre: in a rectangle 2 high starting at y = 0,
        // the rows lie at 0.25 and 0.75 of the way. The tint between top and bottom follows the
        // same fraction, even where the texture is flipped.
        float fy = (py + 0.5f - y) / h;
        float t = t1 + (t2 - t1) * fy;
        float tint[4];
        for (int c = 0; c < 4; c++)
            tint[c] = top[c] + (bottom[c] - top[c]) * fy;
        for (int px = x0; px < x1; px++)
        {
            float s = s1 + (s2 - s1) * ((px + 0.5f - x) / w);
            float texel[4];
            if (picture)
                sampleTexel(*picture, s, t, wrap, texel);
            else
                checkerTexel(s, t, texel);
            // Alpha is multiplied too, so a translucent colour fades the picture as a whole when
            // blend uses texel[3].
            for (int c = 0; c < 4; c++)
                texel[c] *= tint[c];
            blend(target, px, py, texel);
        }
    }
}

} // namespace

// The host's model of one scene model: a body mesh on its skeleton, an MD3, a skeleton alone
// or an inline brush model; none of them when the file is missing or refused.
struct HostSceneModel
{
    // Kept beside the parsed structures because drawing goes back to raw data: bodyTag parses a
    // mesh from these bytes again, and poseBody and paintEntity decode vertices through the bytes
    // pointer of their mesh.
    std::string bytes;
    std::unique_ptr<vkrPoseSkeleton_t> skeleton;
    std::unique_ptr<vkrPoseSkinMesh_t> body;
    std::unique_ptr<vkrPoseHeadMesh_t> md3;
    // -1 means no brush model. sceneModel only stores numbers above 0 here, since model 0 is the
    // world, which paintScene draws itself.
    int inlineModel = -1;
    bool loaded() const { return skeleton || body || md3 || inlineModel >= 0; }
};

void HostRenderer::registerFont(const std::string& name, int pointSize, fontInfo_t* font)
{
    if (!font)
        return;
    // Clearing first means that characters skipped or not rendered below keep zero metrics.
    std::memset(font, 0, sizeof(*font));
    if (pointSize < 1 || pointSize > 256)
        pointSize = 12;
    hostFontStyle_t style = HostFontStyleFor(name);
    // Glyphs are rendered at kGlyphPixels whatever the point size; only the metrics are scaled by
    // this, and drawing shrinks or enlarges the stored picture.
    float scale = static_cast<float>(pointSize) / kGlyphPixels;
    for (int c = 32; c < GLYPHS_PER_FONT; c++)
    {
        // 127 to 159 are control codes without a picture, like those below 32 where the loop has
        // not started yet.
        if (c >= 127 && c < 160)
            continue;
        char shader[64];
        // The name holds at most 12 characters of the font's, then size and character code:
        // "fonts/mono_12_65" is the letter A of a font "mono" at 12 points. Registering the same
        // font and size again therefore finds the same handles.
        std::snprintf(shader, sizeof(shader), "fonts/%.12s_%d_%d", name.c_str(), pointSize, c);
        glyphInfo_t& g = font->glyphs[c];
        g.glyph = registerShader(shader);
        size_t nameLength = strnlen(shader, sizeof(g.shaderName) - 1);
        std::memcpy(g.shaderName, shader, nameLength);
        g.shaderName[nameLength] = '\0';
        HostGlyph glyph;
        if (!HostRenderGlyph(style, c, glyph))
            continue;
        // The picture goes straight into the cache that pictureFor consults first, so no file is
        // looked for under this generated shader name.
        Picture& picture = pictures_[g.glyph];
        picture.image = glyph.image;
        picture.missing = false;
        // Sizes round up so that a partly covered last pixel is not cut off, while the offsets
        // round to the nearest pixel.
        g.imageWidth = static_cast<int>(std::ceil(glyph.image.width * scale));
        g.imageHeight = static_cast<int>(std::ceil(glyph.image.height * scale));
        g.height = g.imageHeight;
        g.top = static_cast<int>(std::lround(glyph.top * scale));
        // Heights are measured upwards from the baseline, so a glyph reaching below it gets a
        // negative bottom: top 9 with height 12 gives -3.
        g.bottom = g.top - g.imageHeight;
        g.pitch = static_cast<int>(std::lround(glyph.left * scale));
        g.xSkip = static_cast<int>(std::lround(glyph.advance * scale));
        g.s = 0;
        g.t = 0;
        g.s2 = 1;
        g.t2 = 1;
    }
    // a line break, tab or carriage return inside a text painted as one line parts its words
    for (int c : {'\t', '\n', '\r'})
        font->glyphs[c] = font->glyphs[int(' ')];
    // Scale times point size stays 48: a 12 point font gets 4 and a 48 point font 1. It uses the
    // corrected point size, so an out-of-range request gets the scale of 12 points.
    font->glyphScale = 48.0f / static_cast<float>(pointSize);
    std::snprintf(font->name, sizeof(font->name), "%s", name.c_str());
}

void HostRenderer::setGlyph(int shader, int character)
{
    if (shader <= 0)
        return;
    // the cell: one advance wide, ascent to descent high, the glyph on its baseline
    HostGlyph glyph;
    // Replaces whatever the cache held for this shader, so later drawing shows the character
    // rather than a file of that name.
    Picture& picture = pictures_[shader];
    picture.missing = false;
    float ascent = HostFontAscent(HOST_FONT_MONO);
    int height = kGlyphPixels + kGlyphPixels / 6;
    int width = kGlyphPixels * 3 / 5;
    picture.image.resize(width, height);
    // The cell is white throughout and only alpha tells glyph from background. sampleTexel
    // averages colour and alpha separately, so black in the clear texels would darken the edges of
    // the letters.
    for (size_t i = 0; i < picture.image.rgba.size(); i += 4)
        picture.image.rgba[i] = picture.image.rgba[i + 1] = picture.image.rgba[i + 2] = 255;
    // A character without a glyph leaves the cell fully transparent, and drawing it shows nothing.
    if (!HostRenderGlyph(HOST_FONT_MONO, character, glyph))
        return;
    int left = static_cast<int>(std::lround(glyph.left));
    int top = static_cast<int>(std::lround(ascent - glyph.top)) + kGlyphPixels / 12;
    for (int y = 0; y < glyph.image.height; y++)
        for (int x = 0; x < glyph.image.width; x++)
        {
            int cx = left + x, cy = top + y;
            // Parts of a glyph that reach outside the cell are dropped; only alpha is copied, as
            // the colour is already white.
            if (cx >= 0 && cy >= 0 && cx < width && cy < height)
                picture.image.pixel(cx, cy)[3] = glyph.image.pixel(x, y)[3];
        }
}

namespace
{
// a picture file by its name as given, then with each picture extension in place of its own
bool loadPictureFile(const HostFiles& files, const std::string& name, HostImage& image)
{
    std::string stem = name;
    // The three extensions have four characters each, so one cut serves them all; a name with
    // another ending, or none, is its own stem.
    if (endsWith(stem, ".tga") || endsWith(stem, ".png") || endsWith(stem, ".jpg"))
        stem.resize(stem.size() - 4);
    const std::string tries[] = {name, stem + ".tga", stem + ".png", stem + ".jpg"};
    for (const std::string& path : tries)
    {
        std::string bytes, error;
        // A file that exists but does not decode does not end the search: for "a.tga" with a
        // damaged file there, "a.png" and then "a.jpg" are still tried. HostDecodeImage leaves
        // image alone on failure, so a failed try leaves nothing behind.
        if (files.exists(path) && files.readAll(path, bytes) &&
            HostDecodeImage(bytes, image, error))
            return true;
    }
    return false;
}

std::string trimmedLower(const std::string& text)
{
    size_t from = text.find_first_not_of(" \t\r\"");
    size_t to = text.find_last_not_of(" \t\r\"");
    std::string out = from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}
} // namespace

// Gives each surface named in the skin file the average colour of its picture. The result is
// cached by skin handle even when it is empty, so a missing file is looked for once and later
// callers simply find no colours.
const HostRenderer::SkinColors& HostRenderer::skinColors(int skin) const
{
    auto cached = skinColors_.find(skin);
    if (cached != skinColors_.end())
        return cached->second;
    SkinColors colors;
    std::string text;
    std::string name = skinName(skin);
    if (files_ && !name.empty() && files_->exists(name) && files_->readAll(name, text))
    {
        // "surface,picture" lines; models and tags of accessories and comments are not colours
        size_t from = 0;
        while (from < text.size())
        {
            size_t end = text.find('\n', from);
            // On a last line without a line break end is npos, which as a length means the rest of
            // the text; from then moves to the end and stops the loop.
            std::string line = text.substr(from, end == std::string::npos ? end : end - from);
            from = end == std::string::npos ? text.size() : end + 1;
            size_t comma = line.find(',');
            if (comma == std::string::npos)
                continue;
            std::string surface = trimmedLower(line.substr(0, comma));
            std::string picture = trimmedLower(line.substr(comma + 1));
            HostImage image;
            // The path is checked before any file is opened under it. A surface dropped here gets
            // no entry, and paintEntity then falls back to the plain body colour.
            if (surface.empty() || surface.compare(0, 2, "//") == 0 ||
                surface.compare(0, 4, "md3_") == 0 || surface.compare(0, 4, "tag_") == 0 ||
                !files_->pathIsSafe(picture) || !loadPictureFile(*files_, picture, image) ||
                image.rgba.empty())
                continue;
            double sum[4] = {0, 0, 0, 0};
            // The bytes run r, g, b, a, so i % 4 picks the channel. Two pixels with red 255 and 0
            // sum to 255, and 255 / 2 / 255 gives 0.5. Alpha is summed too but replaced by 1, so
            // surfaces stay opaque.
            for (size_t i = 0; i < image.rgba.size(); i++)
                sum[i % 4] += image.rgba[i];
            double pixels = (double)(image.rgba.size() / 4);
            colors[surface] = {(float)(sum[0] / pixels / 255.0), (float)(sum[1] / pixels / 255.0),
                               (float)(sum[2] / pixels / 255.0), 1.0f};
        }
    }
    return skinColors_.emplace(skin, colors).first->second;
}

const HostRenderer::Picture& HostRenderer::pictureFor(int shader) const
{
    // Looking here first is what makes the pictures set by registerFont and setGlyph count.
    // Results of the file search are stored as well, including failed ones, so a file added later
    // is not noticed for a shader already asked for.
    auto cached = pictures_.find(shader);
    if (cached != pictures_.end())
        return cached->second;
    Picture picture;
    std::string name = shaderName(shader);
    if (builtInWhite(name))
    {
        picture.image.resize(1, 1);
        std::memset(picture.image.rgba.data(), 255, 4);
        picture.missing = false;
    }
    else if (files_ && !name.empty())
        picture.missing = !loadPictureFile(*files_, name, picture.image);
    return pictures_.emplace(shader, picture).first->second;
}

void HostRenderer::paintPicture(HostImage& image, const HostRenderCall& call,
                                const float color[4]) const
{
    const Picture& picture = pictureFor(call.handle);
    const HostImage* source = picture.missing ? nullptr : &picture.image;
    // The bottom colour equals the current one unless the call is a gradient, so a plain picture
    // gets an even tint from the same drawing code.
    float bottom[4] = {color[0], color[1], color[2], color[3]};
    if (call.op == HOST_RENDER_GRADIENT_PIC)
        for (int c = 0; c < 4; c++)
            bottom[c] = call.v[8 + c];
    drawImage(image, source, call.v[0], call.v[1], call.v[2], call.v[3], call.v[4], call.v[5],
              call.v[6], call.v[7], color, bottom);
}

void HostRenderer::paintText(HostImage& image, const HostRenderCall& call,
                             const float color[4]) const
{
    float scale = call.v[2] / kGlyphPixels;
    // v[1] is the top of the line, while glyphs are placed from the baseline, which lies one
    // scaled ascent further down.
    float baseline = call.v[1] + HostFontAscent(HOST_FONT_MONO) * scale;
    float x = call.v[0];
    for (unsigned char c : call.text)
    {
        HostGlyph glyph;
        // Control characters and those without a glyph are skipped before x moves, so they take no
        // room in the line.
        if (c < 32 || c == 127 || !HostRenderGlyph(HOST_FONT_MONO, c, glyph))
            continue;
        if (glyph.image.width > 0)
            drawImage(image, &glyph.image, x + glyph.left * scale, baseline - glyph.top * scale,
                      glyph.image.width * scale, glyph.image.height * scale, 0, 0, 1, 1, color,
                      color);
        // Also reached for a glyph without pixels, so a blank still moves the following text on.
        x += glyph.advance * scale;
    }
}

// Replays the recorded frame from beginFrame's mark in order, so later calls cover earlier ones
// and a scene paints over the pictures drawn before it. Handles are resolved to files only now,
// which is why recording works without any.
HostImage HostRenderer::paintFrame2D() const
{
    HostImage image;
    image.resize(width_, height_);
    // resize fills with zeros, so setting just the alpha bytes gives opaque black.
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    // Each replay starts with white; a colour set before beginFrame is not carried into the frame.
    float color[4] = {1, 1, 1, 1};
    for (size_t i = frameStart_; i < calls_.size(); i++)
    {
        const HostRenderCall& call = calls_[i];
        switch (call.op)
        {
        case HOST_RENDER_SET_COLOR:
            for (int c = 0; c < 4; c++)
                color[c] = call.v[c];
            break;
        case HOST_RENDER_SCENE:
            // Passes the index rather than the call, because paintScene has to walk back through
            // the log from there.
            paintScene(image, i);
            break;
        case HOST_RENDER_STRETCH_PIC:
        case HOST_RENDER_ROTATED_PIC:
        case HOST_RENDER_GRADIENT_PIC:
            paintPicture(image, call, color);
            break;
        case HOST_RENDER_TEXT:
            paintText(image, call, color);
            break;
        default:
            break;
        }
    }
    return image;
}

const HostSceneModel* HostRenderer::skeletonModel(int animation) const
{
    auto cached = skeletons_.find(animation);
    if (cached != skeletons_.end())
        return cached->second.get();
    auto entry = std::make_shared<HostSceneModel>();
    std::string name = modelName(animation);
    if (files_ && endsWith(name, ".mdx") && files_->exists(name) &&
        files_->readAll(name, entry->bytes))
    {
        entry->skeleton.reset(new vkrPoseSkeleton_t);
        if (VKR_PoseLoadSkeleton(entry->skeleton.get(),
                                 reinterpret_cast<const unsigned char*>(entry->bytes.data()),
                                 entry->bytes.size()) != VKR_POSE_OK)
            entry->skeleton.reset();
    }
    skeletons_[animation] = entry;
    return entry->skeleton ? entry.get() : nullptr;
}

const HostSceneModel* HostRenderer::sceneModel(int model, int frameModel) const
{
    std::string name = modelName(model);
    bool body = endsWith(name, ".mdm");
    // A body mesh is bound to a skeleton when it is loaded, so the same model with another
    // frameModel needs its own entry. For other models the second part is 0, which keeps one entry
    // however many frame models they are asked with.
    auto key = std::make_pair(model, body ? frameModel : 0);
    auto cached = models3d_.find(key);
    if (cached != models3d_.end())
        return cached->second->loaded() ? cached->second.get() : nullptr;
    auto entry = std::make_shared<HostSceneModel>();
    // Stored before loading, so that each early return below leaves an unloaded entry behind. The
    // next request finds it, sees loaded() false and returns null without going to the files
    // again.
    models3d_[key] = entry;
    if (!name.empty() && name[0] == '*')
    {
        // "*3" gives 3. "*0" and a star without digits give 0 and are refused, as the world is not
        // an inline model.
        int number = std::atoi(name.c_str() + 1);
        if (world_ && number > 0 && number < world_->numModels())
            entry->inlineModel = number;
        return entry->loaded() ? entry.get() : nullptr;
    }
    if (!files_ || !files_->exists(name) || !files_->readAll(name, entry->bytes))
        return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(entry->bytes.data());
    if (body)
    {
        const HostSceneModel* skeleton = skeletonModel(frameModel);
        entry->body.reset(new vkrPoseSkinMesh_t);
        if (!skeleton || VKR_PoseLoadSkin(entry->body.get(), bytes, entry->bytes.size(),
                                          skeleton->skeleton.get()) != VKR_POSE_OK)
            entry->body.reset();
    }
    else if (endsWith(name, ".md3"))
    {
        entry->md3.reset(new vkrPoseHeadMesh_t);
        // A refused mesh is dropped again, so loaded() reports only models the pose library
        // accepted and the entity falls back to the box.
        if (VKR_PoseLoadHead(entry->md3.get(), bytes, entry->bytes.size()) != VKR_POSE_OK)
            entry->md3.reset();
    }
    return entry->loaded() ? entry.get() : nullptr;
}

namespace
{

// Puts the value together byte by byte, lowest first, so neither the alignment of p nor the byte
// order of the machine matters: 78 56 34 12 gives 0x12345678. The caller must make sure that four
// bytes are there.
uint32_t u32At(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

float f32At(const unsigned char* p)
{
    uint32_t bits = u32At(p);
    float value;
    // Copies the bit pattern instead of converting the number; memcpy is the way to do this
    // without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int16_t i16At(const unsigned char* p)
{
    // Goes through uint16_t so that the top bit becomes the sign: the bytes C0 FF are 0xFFC0,
    // which is -64.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// the model-space point placed by an entity's origin and axis
HostPoint placedPoint(const HostSceneEntity& e, const double local[3])
{
    HostPoint out;
    // The rows of axis are the world directions of the model's own x, y and z: local (10, 0, 0)
    // lands at the origin plus 10 times axis[0]. The sum is made in double and rounded to float
    // once.
    for (int k = 0; k < 3; k++)
        out[k] = static_cast<float>(e.origin[k] + local[0] * e.axis[0][k] +
                                    local[1] * e.axis[1][k] + local[2] * e.axis[2][k]);
    return out;
}

// a vertex record of a body mesh: 5 floats, the weight count, then (bone, weight, offset)
const int kMeshVertexHead = 24;
// In bytes: the head is 5 * 4 + 4 = 24 and a weight record 4 + 4 + 12 = 20, so weight number 2 of
// a vertex begins at 24 + 40 = 64.
const int kMeshWeight = 20;

// the pose input of an entity: its frames, kept inside the skeletons' frames
void poseInputOf(const HostSceneEntity& e, const vkrPoseSkeleton_t* legs,
                 const vkrPoseSkeleton_t* torso, vkrPoseInput_t& input)
{
    // A frame outside the skeleton becomes frame 0: with 40 frames, 39 is kept and 40 is not. The
    // sign is tested first, since a negative number cast to unsigned would be huge.
    auto frameIn = [](int frame, const vkrPoseSkeleton_t* s)
    {
        return static_cast<uint32_t>(
            frame >= 0 && static_cast<uint32_t>(frame) < s->frameCount ? frame : 0);
    };
    std::memset(&input, 0, sizeof input);
    // The current and the old frame come from the same skeleton here. A backlerp outside 0..1, or
    // NaN, counts as 0. Both poseBody and bodyTag build their input with this method, so a tag is
    // computed from the same frames as the drawn body.
    input.legs = {legs, legs, frameIn(e.frame, legs), frameIn(e.oldframe, legs),
                  e.backlerp >= 0 && e.backlerp <= 1 ? e.backlerp : 0};
    input.torso = {torso, torso, frameIn(e.torsoFrame, torso), frameIn(e.oldTorsoFrame, torso),
                   e.torsoBacklerp >= 0 && e.torsoBacklerp <= 1 ? e.torsoBacklerp : 0};
    std::memcpy(input.origin, e.origin, sizeof input.origin);
    std::memcpy(input.axis, e.axis, sizeof input.axis);
    std::memcpy(input.torsoAxis, e.torsoAxis, sizeof input.torsoAxis);
    input.mode = VKR_POSE_MATH_ANALYTIC;
}

const vkrPoseMath_t* poseMath()
{
    // The tables are set up on the first call and shared by later ones; after a failed setup the
    // next call tries again.
    static vkrPoseMath_t math;
    if (math.ready != VKR_POSE_READY && VKR_PoseMathInit(&math) != VKR_POSE_OK)
        return nullptr;
    return &math;
}

// the body posed by its skeletons, each vertex in world space; false when it cannot be posed
bool poseBody(const vkrPoseSkinMesh_t& body, const vkrPoseSkeleton_t* legs,
              const vkrPoseSkeleton_t* torso, const HostSceneEntity& e, std::vector<HostPoint>& out)
{
    const vkrPoseMath_t* math = poseMath();
    if (!math)
        return false;
    const vkrPoseSkeleton_t* skeleton = body.skeleton;
    uint32_t count = skeleton->boneCount;
    uint32_t order[VKR_POSE_MAX_BONES];
    int32_t place[VKR_POSE_MAX_BONES];
    for (int b = 0; b < VKR_POSE_MAX_BONES; b++)
        place[b] = -1;
    uint32_t placed = 0;
    // Bones must be evaluated after their parents, but the file may list them in another order.
    // Each pass places bones whose parent is already placed: parents {1, 2, -1} give the order 2,
    // 1, 0 after three passes. A valid tree gains at least one bone per pass, so count passes are
    // enough.
    for (uint32_t pass = 0; pass < count && placed < count; pass++)
        for (uint32_t b = 0; b < count; b++)
        {
            int32_t parent = skeleton->bones[b].parent;
            if (place[b] < 0 && (parent == -1 || place[parent] >= 0))
            {
                place[b] = static_cast<int32_t>(placed);
                order[placed++] = b;
            }
        }
    // Bones left over have a parent chain that does not end at a root, such as a loop, and cannot
    // be evaluated.
    if (placed != count)
        return false;
    vkrPoseInput_t input;
    poseInputOf(e, legs, torso, input);
    // Static arrays shared between calls: the results hold only until the next body is posed, and
    // two threads must not run this at once.
    static float positions[VKR_POSE_MAX_BONES][3];
    static float matrices[VKR_POSE_MAX_BONES][3][3];
    if (PoseEvaluateBones(math, skeleton, count, order, place, &input, positions, matrices) !=
        VKR_POSE_OK)
        return false;
    out.resize(body.vertexCount);
    for (uint32_t v = 0; v < body.vertexCount; v++)
    {
        const unsigned char* rec = body.bytes + body.vertexOffset[v];
        uint32_t weights = u32At(rec + 20);
        double local[3] = {0, 0, 0};
        for (uint32_t w = 0; w < weights; w++)
        {
            const unsigned char* wr = rec + kMeshVertexHead + w * kMeshWeight;
            uint32_t bone = u32At(wr);
            // The bone number comes from the file, and place is filled only for bones below count,
            // so this must come before the lookup.
            if (bone >= count)
                return false;
            // The results are stored in evaluation order, not file order, so the bone number has
            // to be translated through place.
            int32_t at = place[bone];
            double weight = f32At(wr + 4);
            const double offset[3] = {f32At(wr + 8), f32At(wr + 12), f32At(wr + 16)};
            // Each bone says where it would put the vertex, its position plus the offset turned by
            // its matrix, and the weights mix these: two weights of 0.5 give the midpoint. The sum
            // is in model space, and placedPoint below moves it into the world.
            for (int r = 0; r < 3; r++)
                local[r] +=
                    weight * (positions[at][r] + matrices[at][r][0] * offset[0] +
                              matrices[at][r][1] * offset[1] + matrices[at][r][2] * offset[2]);
        }
        out[v] = placedPoint(e, local);
    }
    return true;
}

void drawBox(HostSceneRaster& raster, const HostSceneEntity& e, const float mins[3],
             const float maxs[3], const float color[4])
{
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    HostPoint corners[8];
    for (int i = 0; i < 8; i++)
    {
        // The bits of the corner number choose between mins and maxs for x, y and z: corner 5 is
        // binary 101, so maxs in x and z and mins in y. The faces table depends on this numbering;
        // neighbours in a row differ in one bit, so each face is walked around its edge.
        const double local[3] = {(i & 1) ? maxs[0] : mins[0], (i & 2) ? maxs[1] : mins[1],
                                 (i & 4) ? maxs[2] : mins[2]};
        corners[i] = placedPoint(e, local);
    }
    for (const auto& f : faces)
    {
        const HostPoint quad[4] = {corners[f[0]], corners[f[1]], corners[f[2]], corners[f[3]]};
        raster.polygon(quad, 4, color, false, true, false);
    }
}

} // namespace

void HostRenderer::drawBrushModel(HostSceneRaster& raster, int model,
                                  const HostSceneEntity& entity) const
{
    if (!world_ || model < 0 || model >= world_->numModels())
        return;
    // The faces are worked out once per world and kept while world_ points to the same one; the
    // pointer is the only thing compared.
    if (facesOf_ != world_)
    {
        facesOf_ = world_;
        brushFaces_.clear();
        auto& brushes = const_cast<HostBrushWorld*>(world_)->brushes();
        for (const HostBrush& brush : brushes)
        {
            std::vector<std::vector<HostPoint>> faces;
            std::vector<HostPoint> normals;
            HostBrushFaces(brush, faces, normals);
            // One entry is added per brush, even when it has no faces, so that the brush number
            // can be used as the index below.
            brushFaces_.push_back(faces);
        }
    }
    const HostModel& m = world_->models()[static_cast<size_t>(model)];
    auto& brushes = const_cast<HostBrushWorld*>(world_)->brushes();
    for (int b = m.firstBrush; b < m.firstBrush + m.numBrushes; b++)
    {
        // Brushes outside the list and those not solid are left out of the picture.
        if (b < 0 || static_cast<size_t>(b) >= brushFaces_.size() ||
            !(brushes[static_cast<size_t>(b)].contents & HOST_CONTENTS_SOLID))
            continue;
        for (const auto& face : brushFaces_[static_cast<size_t>(b)])
        {
            std::vector<HostPoint> moved(face);
            // The world's own brushes already lie where they belong. An inline model is moved by
            // its entity, on a copy, so the cached faces stay as they are for the next drawing.
            if (model > 0)
                for (HostPoint& p : moved)
                {
                    const double local[3] = {p[0], p[1], p[2]};
                    p = placedPoint(entity, local);
                }
            raster.polygon(moved.data(), static_cast<int>(moved.size()), kWorldColor, true, true,
                           false);
        }
    }
}

bool HostRenderer::bodyTag(const HostSceneEntity& e, const std::string& tag, float origin[3],
                           float axis[3][3]) const
{
    int anchor = -1;
    for (int i = 0; i < VKR_POSE_ANCHORS; i++)
        if (tag == VKR_PoseAnchorName(i))
            anchor = i;
    // With an unknown tag name no model is loaded at all, and the null pointer leads to the false
    // below.
    const HostSceneModel* model = anchor >= 0 ? sceneModel(e.model, e.frameModel) : nullptr;
    const HostSceneModel* legs = skeletonModel(e.frameModel);
    const HostSceneModel* torso = skeletonModel(e.torsoFrameModel);
    const vkrPoseMath_t* math = poseMath();
    if (!model || !model->body || !legs || !math)
        return false;
    vkrPoseMesh_t mesh;
    vkrPoseAttachment_t attachment;
    vkrPoseInput_t input;
    vkrPoseResult_t result;
    const auto* bytes = reinterpret_cast<const unsigned char*>(model->bytes.data());
    if (VKR_PoseLoadMesh(&mesh, bytes, model->bytes.size()) != VKR_POSE_OK ||
        VKR_PosePrepareAttachment(&attachment, &mesh, legs->skeleton.get()) != VKR_POSE_OK)
        return false;
    // Without a torso skeleton the legs' one drives the whole body, the same choice paintEntity
    // makes.
    poseInputOf(e, legs->skeleton.get(), torso ? torso->skeleton.get() : legs->skeleton.get(),
                input);
    if (VKR_PoseEvaluate(math, &attachment, &input, &result) != VKR_POSE_OK)
        return false;
    // The outputs are written only after everything has succeeded, so on false the caller's values
    // are unchanged.
    std::memcpy(origin, result.model[anchor].origin, sizeof(float) * 3);
    std::memcpy(axis, result.model[anchor].axis, sizeof(float) * 9);
    return true;
}

void HostRenderer::paintEntity(HostSceneRaster& raster, const HostSceneEntity& e,
                               const HostSceneView& view) const
{
    if (e.reType == 2) // a sprite: a square facing the viewer, turned by its rotation
    {
        const Picture& picture = pictureFor(e.customShader);
        float color[4];
        for (int c = 0; c < 4; c++)
            color[c] = e.rgba[c] / 255.0f;
        // A sprite without a positive radius gets 4, which makes a square of 8 units a side.
        float r = e.radius > 0 ? e.radius : 4.0f;
        float turn = e.rotation * 3.14159265f / 180.0f;
        float cs = std::cos(turn), sn = std::sin(turn);
        HostPoint quad[4];
        float st[8];
        // left and up across the view: s grows to the right, t downwards
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; i++)
        {
            // Turns the corner within the view plane; axis[1] points left and axis[2] up, so the
            // square faces the viewer whatever the entity's own axis says.
            float left = corners[i][0] * cs - corners[i][1] * sn;
            float up = corners[i][0] * sn + corners[i][1] * cs;
            for (int k = 0; k < 3; k++)
                quad[i][k] = e.origin[k] + (view.axis[1][k] * left + view.axis[2][k] * up) * r;
            // Taken from the corner before it was turned, so the picture rotates with the square.
            // The upper left corner (1, 1) gets s = 0, t = 0 and the lower right one (-1, -1) gets
            // 1, 1.
            st[2 * i] = (1.0f - corners[i][0]) / 2.0f;
            st[2 * i + 1] = (1.0f - corners[i][1]) / 2.0f;
        }
        raster.texturedPolygon(quad, st, 4, picture.missing ? nullptr : &picture.image, color);
        return;
    }
    if (e.reType != 0 || e.model <= 0)
        return; // beams, rails and the like are in the call log only; no model draws nothing
    const HostSceneModel* model = sceneModel(e.model, e.frameModel);
    if (model && model->inlineModel >= 0)
    {
        drawBrushModel(raster, model->inlineModel, e);
        return;
    }
    if (model && model->body)
    {
        const HostSceneModel* legs = skeletonModel(e.frameModel);
        const HostSceneModel* torso = skeletonModel(e.torsoFrameModel);
        std::vector<HostPoint> points;
        // A body that cannot be posed is not dropped silently: control falls through to the box at
        // the end.
        if (legs && poseBody(*model->body, legs->skeleton.get(),
                             torso ? torso->skeleton.get() : legs->skeleton.get(), e, points))
        {
            const vkrPoseSkinMesh_t& body = *model->body;
            // each surface in its skin's colour, the plain body colour without one
            const SkinColors& skin = skinColors(e.skin);
            for (uint32_t s = 0; s < body.surfaceCount; s++)
            {
                const vkrPoseSurface_t& surface = body.surfaces[s];
                // skinColors stores its surface names through trimmedLower, so the mesh's name
                // must go through it too or it would not be found.
                auto colored = skin.find(trimmedLower(surface.name));
                const float* color = colored == skin.end() ? kBodyColor : colored->second.data();
                for (uint32_t t = surface.firstTriangle;
                     t < surface.firstTriangle + surface.triangleCount && t < body.triangleCount;
                     t++)
                {
                    const HostPoint tri[3] = {points[body.triangle[t][0]],
                                              points[body.triangle[t][1]],
                                              points[body.triangle[t][2]]};
                    raster.polygon(tri, 3, color, false, true, false);
                }
            }
            return;
        }
    }
    if (model && model->md3)
    {
        const vkrPoseHeadMesh_t& mesh = *model->md3;
        // Same rule as for skeletons: a frame the mesh does not have is drawn as frame 0.
        uint32_t frame = e.frame >= 0 && static_cast<uint32_t>(e.frame) < mesh.frameCount
                             ? static_cast<uint32_t>(e.frame)
                             : 0;
        bool head = modelName(e.model).find("head") != std::string::npos;
        for (uint32_t s = 0; s < mesh.surfaceCount; s++)
        {
            const vkrPoseSurface_t& surface = mesh.surfaces[s];
            // The surface's vertices are stored frame after frame, 8 bytes each: with 100
            // vertices, frame 2 begins 1600 bytes in.
            const unsigned char* positions =
                mesh.bytes + surface.vertexOffset + frame * surface.vertexCount * 8;
            for (uint32_t t = surface.firstTriangle;
                 t < surface.firstTriangle + surface.triangleCount; t++)
            {
                HostPoint tri[3];
                for (int k = 0; k < 3; k++)
                {
                    // Triangles number the vertices across the whole mesh, while the records are
                    // counted within the surface: index 130 in a surface whose first vertex is 100
                    // is record 30, at byte 240.
                    const unsigned char* v =
                        positions + 8 * (mesh.triangle[t][k] - surface.firstVertex);
                    // Coordinates are stored in steps of 1/64 unit, so 128 means 2.0 and -64 means
                    // -1.0.
                    const double local[3] = {i16At(v) / 64.0, i16At(v + 2) / 64.0,
                                             i16At(v + 4) / 64.0};
                    tri[k] = placedPoint(e, local);
                }
                raster.polygon(tri, 3, head ? kHeadColor : kModelColor, false, true, false);
            }
        }
        return;
    }
    // Reached when there is no usable model or the body could not be posed; the box shows at least
    // where the entity stands.
    const float mins[3] = {-kMissingModelHalf, -kMissingModelHalf, -kMissingModelHalf};
    const float maxs[3] = {kMissingModelHalf, kMissingModelHalf, kMissingModelHalf};
    drawBox(raster, e, mins, maxs, kMissingModelColor);
}

void HostRenderer::paintScene(HostImage& image, size_t sceneCall) const
{
    const HostRenderCall& call = calls_[sceneCall];
    HostSceneView view;
    if (call.scene >= 0)
        view = views_[static_cast<size_t>(call.scene)];
    else
    {
        // The exact reverse of the order in which renderScene filled v; the axis is not in the
        // call, so the view keeps its default one.
        view.x = call.v[0], view.y = call.v[1], view.width = call.v[2], view.height = call.v[3];
        view.fovX = call.v[4], view.fovY = call.v[5];
        for (int k = 0; k < 3; k++)
            view.origin[k] = call.v[6 + k];
        view.rdflags = call.ints[1];
    }
    HostSceneRaster raster(image, view);
    // Without the world the sky is not painted either, so pictures drawn earlier stay visible
    // behind the scene, as for a model shown in a menu.
    bool world = !(view.rdflags & HOST_RDF_NOWORLDMODEL);
    if (world)
    {
        raster.clear(kSkyColor);
        HostSceneEntity origin;
        drawBrushModel(raster, 0, origin);
    }
    // what was added since the scene was last cleared or drawn
    size_t from = sceneCall;
    // Stops just after the last clear or scene, and may go back beyond the start of the frame. In
    // the log clear, entity, entity, scene, sceneCall is 3 and from ends at 1, so both entities
    // are drawn.
    while (from > 0 && calls_[from - 1].op != HOST_RENDER_CLEAR_SCENE &&
           calls_[from - 1].op != HOST_RENDER_SCENE)
        from--;
    std::vector<const HostSceneEntity*> onTop;
    for (size_t i = from; i < sceneCall; i++)
    {
        const HostRenderCall& added = calls_[i];
        if (added.op == HOST_RENDER_ADD_ENTITY && added.scene >= 0)
        {
            const HostSceneEntity& e = entities_[static_cast<size_t>(added.scene)];
            // Entities meant for a third person view are hidden in world views, but still shown in
            // scenes without the world.
            if (world && (e.renderfx & HOST_RF_THIRD_PERSON))
                continue;
            // Held back, because they are to be drawn last, on a fresh depth buffer.
            if (e.renderfx & HOST_RF_DEPTHHACK)
                onTop.push_back(&e);
            else
                paintEntity(raster, e, view);
        }
    }
    // A second pass over the same calls, so polygons are painted after the ordinary entities
    // whatever order they were added in.
    for (size_t i = from; i < sceneCall; i++)
    {
        const HostRenderCall& added = calls_[i];
        if (added.op != HOST_RENDER_ADD_POLY || added.scene < 0)
            continue;
        const Picture& picture = pictureFor(added.handle);
        for (int p = 0; p < added.ints[1]; p++)
        {
            const HostScenePoly& poly = polys_[static_cast<size_t>(added.scene + p)];
            float color[4] = {0, 0, 0, 0};
            std::vector<HostPoint> points;
            std::vector<float> st;
            for (const HostSceneVertex& v : poly.verts)
            {
                points.push_back({v.xyz[0], v.xyz[1], v.xyz[2]});
                st.push_back(v.st[0]);
                st.push_back(v.st[1]);
                // The polygon gets a single colour, the mean of its vertices: alphas of 255, 255,
                // 0 and 0 make 0.5. Dividing each share by the vertex count spares a second loop.
                for (int c = 0; c < 4; c++)
                    color[c] += v.rgba[c] / 255.0f / static_cast<float>(poly.verts.size());
            }
            raster.texturedPolygon(points.data(), st.data(), static_cast<int>(points.size()),
                                   picture.missing ? nullptr : &picture.image, color);
        }
    }
    if (!onTop.empty())
    {
        // With the depth cleared, nothing drawn so far can hide these entities, while among
        // themselves the nearer one still wins.
        raster.clearDepth();
        for (const HostSceneEntity* e : onTop)
            paintEntity(raster, *e, view);
    }
}

bool HostRenderer::writeFrame2DPng(const std::string& path) const
{
    return HostWritePng(path, paintFrame2D());
}

std::string HostRenderer::callLine(const HostRenderCall& call) const
{
    // snprintf cuts the text at 255 characters, so a very long name shortens the details instead
    // of running over the buffer.
    char numbers[256];
    std::string line = opName(call.op);
    switch (call.op)
    {
    case HOST_RENDER_ADD_ENTITY:
        std::snprintf(numbers, sizeof numbers, " model=%d (%s) origin=%.1f %.1f %.1f entity=%d",
                      call.handle, HostWithoutControls(modelName(call.handle)).c_str(), call.v[0],
                      call.v[1], call.v[2], call.ints[3]);
        line += numbers;
        // Added only when a custom shader is set, and outside the fixed buffer, so this name is
        // not cut.
        if (call.ints[1] > 0)
            line += " shader=" + std::to_string(call.ints[1]) + " (" +
                    HostWithoutControls(shaderName(call.ints[1])) + ")";
        break;
    case HOST_RENDER_ADD_POLY:
        std::snprintf(numbers, sizeof numbers, " shader=%d (%s) verts=%d polys=%d", call.handle,
                      HostWithoutControls(shaderName(call.handle)).c_str(), call.ints[0],
                      call.ints[1]);
        line += numbers;
        break;
    case HOST_RENDER_SCENE:
        std::snprintf(numbers, sizeof numbers,
                      " rect=%.0f %.0f %.0f %.0f fov=%.2f %.2f org=%.2f %.2f %.2f time=%d "
                      "flags=%d",
                      call.v[0], call.v[1], call.v[2], call.v[3], call.v[4], call.v[5], call.v[6],
                      call.v[7], call.v[8], call.ints[0], call.ints[1]);
        line += numbers;
        break;
    case HOST_RENDER_SET_COLOR:
        std::snprintf(numbers, sizeof numbers, " %.3f %.3f %.3f %.3f", call.v[0], call.v[1],
                      call.v[2], call.v[3]);
        line += numbers;
        break;
    case HOST_RENDER_STRETCH_PIC:
    case HOST_RENDER_ROTATED_PIC:
    case HOST_RENDER_GRADIENT_PIC:
        std::snprintf(numbers, sizeof numbers, " %.1f %.1f %.1f %.1f shader=%d (%s)", call.v[0],
                      call.v[1], call.v[2], call.v[3], call.handle,
                      HostWithoutControls(shaderName(call.handle)).c_str());
        line += numbers;
        break;
    case HOST_RENDER_TEXT:
    case HOST_RENDER_OTHER:
        // Names and texts pass through HostWithoutControls, here as above, before they become part
        // of the line.
        line += " " + HostWithoutControls(call.text);
        break;
    // The other operations are logged by their name alone; their values remain in the call.
    default:
        break;
    }
    return line;
}
